/*
 * Builds the profile form and drives a save. save() reads and normalizes the fields, checks
 * completeness and then the phone form, rewrites the phone field in display form, marks the button
 * busy and starts runSave in the shared TaskScope. runSave awaits the save action, turns a
 * ClientProfileStorageFailure into its own message and any other exception into a generic one, and
 * touches the widgets only if the screen still exists. setProfile refills the fields, at
 * construction and whenever the shell calls it.
 */
#include "profile/ui/profile_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "controls/orvek_input.h"
#include "controls/orvek_panel.h"
#include "controls/orvek_primary_button.h"
#include "controls/status_box.h"
#include "platform/task_scope.h"
#include "profile/kz_phone.h"
#include "profile/profile_storage.h"

namespace orvek {
namespace {

constexpr int kFieldGap = 14;

OrvekInput* field(const char* objectName, const QString& label, const char* icon) {
    auto* input = new OrvekInput(label, QString::fromLatin1(icon));
    input->setObjectName(QString::fromLatin1(objectName));
    return input;
}

// An empty phone starts as the country code, ready for the digits.
QString phoneFieldText(const QString& phone) {
    // A stored "+77012345678" shows as "+7 701 234 56 78".
    return phone.isEmpty() ? QStringLiteral("+7 ") : formatKzPhone(phone);
}

}  // namespace

ProfileScreen::ProfileScreen(const ClientProfile& profile, SaveAction save, TaskScope& tasks,
                             QWidget* parent)
    : AppPage(
          QStringLiteral("Профиль клиента"),
          QStringLiteral("Данные клиента используются в заявках и очереди удалённого подключения."),
          QStringLiteral("assets/services/computers.jpg"), parent),
      saveAction_(std::move(save)),
      tasks_(tasks),
      firstName_(field("profileFirstName", QStringLiteral("Имя"), "person")),
      lastName_(field("profileLastName", QStringLiteral("Фамилия"), "badge")),
      company_(field("profileCompany", QStringLiteral("Название компании"), "business")),
      phone_(field("profilePhone", QStringLiteral("Телефон"), "phone")),
      saveButton_(new OrvekPrimaryButton(QStringLiteral("Сохранить профиль"),
                                         QStringLiteral("save"), [this] { this->save(); })),
      status_(new StatusBox(QString(), true)) {
    saveButton_->setObjectName(QStringLiteral("profileSave"));
    status_->setObjectName(QStringLiteral("profileStatus"));
    status_->hide();

    auto* names = new QHBoxLayout;
    names->setSpacing(kFieldGap);
    names->addWidget(firstName_);
    names->addWidget(lastName_);
    auto* panel = new OrvekPanel;
    QVBoxLayout* column = panel->bodyLayout();
    column->setSpacing(kFieldGap);
    column->addLayout(names);
    column->addWidget(company_);
    column->addWidget(phone_);
    column->addSpacing(4);
    column->addWidget(saveButton_);
    bodyLayout()->addWidget(panel);
    bodyLayout()->addWidget(status_);
    // Filled last, once every field exists, through the same path the shell uses later.
    setProfile(profile);
}

void ProfileScreen::setProfile(const ClientProfile& profile) {
    firstName_->setText(profile.firstName);
    lastName_->setText(profile.lastName);
    company_->setText(profile.company);
    phone_->setText(phoneFieldText(profile.phone));
}

void ProfileScreen::save() {
    // The phone is normalized and the other fields trimmed before either check, so "8 701 234 56
    // 78" is judged as "+77012345678".
    const ClientProfile candidate{normalizeKzPhone(phone_->text()), firstName_->text().trimmed(),
                                  lastName_->text().trimmed(), company_->text().trimmed()};
    // An untouched phone field "+7 " normalizes to "+7", which is not blank, so it passes this
    // check and is caught by the format check below.
    if (!candidate.isReady()) {
        showStatus(QStringLiteral("Заполните телефон, имя, фамилию и компанию."), false);
        return;
    }
    if (!isKzPhone(candidate.phone)) {
        showStatus(QStringLiteral("Введите телефон в формате +7XXXXXXXXXX."), false);
        return;
    }
    // The field shows the accepted number grouped before the save starts.
    phone_->setText(formatKzPhone(candidate.phone));
    saveButton_->setBusy(true);
    // Returns at once; the screen may be destroyed before runSave ends, which is why runSave
    // guards itself with a QPointer.
    tasks_.start(runSave(candidate));
}

QCoro::Task<void> ProfileScreen::runSave(ClientProfile candidate) {
    // Taken before the first suspension: after the co_await this may point to a deleted screen,
    // and self is null then.
    QPointer<ProfileScreen> self(this);
    QString message = QStringLiteral(
        "Профиль сохранён на этом компьютере. Эти данные будут подставляться в заявки и "
        "удалённую помощь.");
    bool success = true;
    try {
        // saveAction_ is read before suspending, while the screen is certainly alive.
        co_await saveAction_(std::move(candidate));
    } catch (const ClientProfileStorageFailure& failure) {
        message = failure.message();
        success = false;
    } catch (...) {
        message = QStringLiteral(
            "Не удалось сохранить и подтвердить профиль. Проверьте интернет и "
            "повторите.");
        success = false;
    }
    // If the screen was destroyed during the save, nothing is shown and its widgets are not
    // touched.
    if (!self) {
        co_return;
    }
    showStatus(message, success);
    saveButton_->setBusy(false);
}

void ProfileScreen::showStatus(const QString& message, bool success) {
    status_->present(message, success);
}

}  // namespace orvek
