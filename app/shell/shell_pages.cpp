#include "shell_pages.h"

#include <array>

#include "app_page.h"

namespace orvek {
namespace {

struct PageFrame {
    const char* title;
    const char* subtitle;
    const char* banner;
};

const std::array<PageFrame, kShellPageCount> kPageFrames = {{
    {"Профиль клиента", "Данные клиента используются в заявках и очереди удалённого подключения.",
     "assets/services/computers.jpg"},
    {"Сервисная заявка",
     "Опишите проблему, приложите фото или документ и отправьте заявку специалистам.",
     "assets/services/repair.jpg"},
    {"Удалённая помощь",
     "Клиент разрешает подключение, а специалист ORVEK видит его данные в операторской очереди.",
     "assets/services/networks.jpg"},
    {"О нас и контакты", "ORVEK. Сервисное обслуживание организаций и компьютерной техники.",
     "assets/services/computers.jpg"},
    {"История заявок", "Заявки клиента по номеру телефона.", "assets/services/repair.jpg"},
}};

}  // namespace

QWidget* createShellPage(int index) {
    const PageFrame& frame = kPageFrames.at(static_cast<std::size_t>(index));
    auto* page = new AppPage(QString::fromUtf8(frame.title), QString::fromUtf8(frame.subtitle),
                             QString::fromLatin1(frame.banner));
    page->setObjectName(QStringLiteral("page%1").arg(index));
    return page;
}

}  // namespace orvek
