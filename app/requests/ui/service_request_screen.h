#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <vector>

#include "controls/app_page.h"
#include "profile/client_profile.h"
#include "requests/service_request_submission.h"
#include "requests/ui/attachment_picker.h"

namespace orvek {

class AppClientRegistration;
class DesktopScreenshot;
class FileChooser;
class Location;
class OrvekInput;
class OrvekOutlineButton;
class OrvekPrimaryButton;
class OutboxStore;
class ProfileSummary;
class ReverseGeocoder;
class ServiceBackend;
class StatusBox;
class TaskScope;

// What the request page needs besides the company's server; all of it
// outlives every step the page starts.
struct ServiceRequestFacilities {
    Location& location;
    FileChooser& files;
    ReverseGeocoder& geocoder;
    DesktopScreenshot& screenshots;
    // Where a request goes that cannot reach the server.
    OutboxStore& outbox;
    // What "ORVEK" writes into the address.
    QString shopAddress;
    // The 2GIS location page; "longitude,latitude" follows.
    QString mapBase;
};

// The service request: the customer's address (typed, from the computer's
// location or the shop's), room, problem and files, sent as one multipart
// form; the server's request number is shown. The form lives as long as the
// page: another page's selection discards it.
//
// A submission and a location lookup may run at the same time, each at most
// once; the files stay editable during a submission, but a change while the
// files are being sent ends it.
class ServiceRequestScreen : public AppPage {
    Q_OBJECT

public:
    struct Services {
        ServiceBackend& backend;
        AppClientRegistration& registration;
        // Runs every step the page starts; they may outlive the page.
        TaskScope& tasks;
        const ServiceRequestFacilities& facilities;
    };

    ServiceRequestScreen(const ClientProfile& profile, Services services,
                         QWidget* parent = nullptr);
    // The screenshots of the form go with it, but while they are being sent.
    ~ServiceRequestScreen() override;

public slots:
    // The shell has taken another profile into use; what was typed stays.
    void setProfile(const orvek::ClientProfile& profile);

private:
    // How long "GPS" waits for the computer's position; a location service
    // without a fix by then fails the lookup like any other fault.
    static constexpr std::chrono::seconds kFixLimit{30};

    // The texts as validated, trimmed.
    using RequestTexts = ServiceRequestTexts;

    void submit();
    QCoro::Task<void> runSubmit(ClientProfile profile, RequestTexts texts,
                                std::vector<Attachment> attachments);
    QCoro::Task<void> pickAttachments();
    QCoro::Task<void> takeScreenshot();
    void removeAttachment(quint64 id);
    // After a request has gone: the screenshots are removed.
    void clearAttachments();
    QCoro::Task<void> useGps();
    void useOrvekAddress();
    void showStatus(const QString& message, bool success);
    void setLocating(bool locating);
    void setAttachments(std::vector<Attachment> attachments);

    Services services_;
    ClientProfile profile_;
    std::vector<Attachment> attachments_;
    quint64 nextAttachmentId_ = 1;
    // Counts every change of the attachments: a submission sends the list
    // of one count and stops when the count moves on while it reads.
    quint64 attachmentsVersion_ = 0;
    bool locating_ = false;
    bool capturing_ = false;

    ProfileSummary* summary_;
    OrvekInput* address_;
    OrvekOutlineButton* gps_;
    OrvekOutlineButton* orvek_;
    OrvekInput* place_;
    OrvekInput* problem_;
    AttachmentPicker* attachmentPicker_;
    OrvekPrimaryButton* submit_;
    StatusBox* status_;
};

}  // namespace orvek
