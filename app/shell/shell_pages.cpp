#include "shell_pages.h"

#include <array>

#include "app_page.h"
#include "history_screen.h"
#include "info_screen.h"
#include "remote_support_screen.h"

namespace orvek {
namespace {

struct PageFrame {
    const char* title;
    const char* subtitle;
    const char* banner;
};

// The pages that have no content of their own yet.
const std::array<PageFrame, kShellPageCount> kPageFrames = {{
    {},
    {"Сервисная заявка",
     "Опишите проблему, приложите фото или документ и отправьте заявку специалистам.",
     "assets/services/repair.jpg"},
    {"Удалённая помощь",
     "Клиент разрешает подключение, а специалист ORVEK видит его данные в операторской очереди.",
     "assets/services/networks.jpg"},
    {},
    {},
}};

}  // namespace

QWidget* createShellPage(int index, const ShellPageServices& services) {
    QWidget* page = nullptr;
    switch (index) {
        case 0:
            page = new ProfileScreen(services.profile, services.saveProfile, services.tasks);
            break;
        case 2:
            // The desktop branding switch goes in the last argument.
            page = new RemoteSupportScreen(services.profile, services.remoteSupport, nullptr);
            break;
        case 3:
            page = new InfoScreen(services.company, services.urls);
            break;
        case 4:
            page = new HistoryScreen(services.profile,
                                     {services.backend, services.registration, services.tasks});
            break;
        default: {
            const PageFrame& frame = kPageFrames.at(static_cast<std::size_t>(index));
            page = new AppPage(QString::fromUtf8(frame.title), QString::fromUtf8(frame.subtitle),
                               QString::fromLatin1(frame.banner));
            break;
        }
    }
    page->setObjectName(QStringLiteral("page%1").arg(index));
    return page;
}

}  // namespace orvek
