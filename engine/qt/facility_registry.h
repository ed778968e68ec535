#pragma once

#include <memory>

#include "file_picker.h"
#include "url_launcher.h"

namespace orvek::engine {

// The platform facilities that the host registers before the application
// starts. A missing facility is null; the application then reports the
// feature as unavailable instead of failing to start.
class FacilityRegistry {
public:
    void setFilePicker(std::unique_ptr<FilePicker> facility) { filePicker_ = std::move(facility); }
    void setUrlLauncher(std::unique_ptr<UrlLauncher> facility) {
        urlLauncher_ = std::move(facility);
    }

    FilePicker* filePicker() const { return filePicker_.get(); }
    UrlLauncher* urlLauncher() const { return urlLauncher_.get(); }

private:
    std::unique_ptr<FilePicker> filePicker_;
    std::unique_ptr<UrlLauncher> urlLauncher_;
};

}  // namespace orvek::engine
