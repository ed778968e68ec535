/*
 * Builds the service-request form and runs its asynchronous steps (submission, file picking,
 * screenshots and the GPS lookup), each as a coroutine started on services_.tasks. Each coroutine
 * holds a QPointer to the screen and binds the services it needs before its first co_await. It
 * touches members again only after checking that pointer, since the task may outlive the page. The
 * attachment list is only ever replaced whole through setAttachments, which bumps
 * attachmentsVersion_; a running submission compares that counter before reading each file piece.
 * A submission that cannot reach the server is handed to the outbox, and temporary screenshot
 * files are discarded whenever their attachment leaves the form.
 */
#include "requests/ui/service_request_screen.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <optional>

#include "backend/service_backend.h"
#include "controls/orvek_input.h"
#include "controls/orvek_outline_button.h"
#include "controls/orvek_panel.h"
#include "controls/orvek_primary_button.h"
#include "controls/status_box.h"
#include "identity/app_client_registration.h"
#include "platform/file_chooser.h"
#include "platform/location.h"
#include "platform/task_scope.h"
#include "profile/ui/profile_summary.h"
#include "requests/cut_text.h"
#include "requests/desktop_screenshot.h"
#include "requests/outbox_store.h"
#include "requests/reverse_geocoder.h"
#include "requests/service_request_submission.h"

namespace orvek {
namespace {

// One gap of 14 pixels, used both between the column's fields and between the address field and
// its button column.
constexpr int kFieldGap = 14;
constexpr int kButtonColumnWidth = 150;
// The longest looked-up address shown whole: what a server sends may be
// megabytes long.
constexpr qsizetype kLongestFoundAddress = 1000;

// Both the idle label of the GPS button and the text setLocating(false) puts back after a lookup.
const QString kGps = QStringLiteral("GPS");
const QString kRequestsUnavailable = QStringLiteral("Сервис заявок временно недоступен.");
const QString kLocationFailed =
    QStringLiteral("Не удалось получить геоданные на этом компьютере. Укажите адрес вручную.");

// Shown when the outbox accepted the request; runSubmit counts this as success, so the form is
// cleared just as after a request that was sent.
const QString kQueued = QStringLiteral(
    "Нет связи с сервером ORVEK. Заявка сохранена и будет отправлена автоматически, когда "
    "связь появится.");

// Turns the outbox's refusal reason into the text shown; failed breaks out of the switch to the
// generic could-not-save message below.
QString notQueuedMessage(OutboxRefused::Reason reason) {
    switch (reason) {
        case OutboxRefused::Reason::tooLarge:
            return QStringLiteral(
                "Нет связи с сервером ORVEK. Заявка не сохранена: вместе с уже ожидающими "
                "заявками файлы больше 256 МБ. Отправьте её, когда связь появится.");
        case OutboxRefused::Reason::noSpace:
            return QStringLiteral(
                "Нет связи с сервером ORVEK. Заявка не сохранена: на диске недостаточно места. "
                "Отправьте её, когда связь появится.");
        case OutboxRefused::Reason::failed:
            break;
    }
    // Reached for failed and for any reason value the switch does not match.
    return QStringLiteral(
        "Нет связи с сервером ORVEK. Заявку не удалось сохранить. Отправьте её, когда связь "
        "появится.");
}

// The files as the server is told them; keepReading, when given, is asked
// before each piece is read.
std::vector<ServiceRequestFile> requestFiles(const std::vector<Attachment>& attachments,
                                             const std::function<bool()>& keepReading = {}) {
    // Every entry gets the same keepReading; the outbox path calls this without one, so its
    // entries carry an empty function.
    std::vector<ServiceRequestFile> files;
    for (const Attachment& attachment : attachments) {
        files.push_back({attachment.path, attachmentFileName(attachment.path), keepReading});
    }
    return files;
}

// Fixed-point with 6 decimals and a point, as the address and the map link show it.
QString shownCoordinate(double value) {
    // For example 55.7558 gives "55.755800"; QString::number ignores the locale, so the separator
    // is always a point.
    return QString::number(value, 'f', 6);
}

// lines is passed on to OrvekInput unchanged: the address uses 2, the problem 5, the others 1.
OrvekInput* field(const char* objectName, const QString& label, const char* icon, int lines = 1) {
    auto* input = new OrvekInput(label, QString::fromLatin1(icon), lines);
    input->setObjectName(QString::fromLatin1(objectName));
    return input;
}

}  // namespace

ServiceRequestScreen::ServiceRequestScreen(const ClientProfile& profile, Services services,
                                           QWidget* parent)
    : AppPage(QStringLiteral("Сервисная заявка"),
              QStringLiteral(
                  "Опишите проблему, приложите фото или документ и отправьте заявку специалистам."),
              QStringLiteral("assets/services/repair.jpg"), parent),
      services_(services),
      profile_(profile),
      summary_(new ProfileSummary(profile)),
      address_(field("requestAddress", QStringLiteral("Адрес или геоданные"), "location_on", 2)),
      gps_(new OrvekOutlineButton(kGps, QStringLiteral("my_location"),
                                  [this] {
                                      // A second press while a lookup is in flight starts nothing,
                                      // so at most one useGps runs at a time.
                                      if (!locating_) {
                                          services_.tasks.start(useGps());
                                      }
                                  })),
      orvek_(new OrvekOutlineButton(QStringLiteral("ORVEK"), QStringLiteral("storefront"),
                                    [this] { useOrvekAddress(); })),
      place_(field("requestPlace", QStringLiteral("Кабинет, этаж или отдел"), "meeting_room")),
      problem_(field("requestProblem", QStringLiteral("Описание проблемы"), "build", 5)),
      attachmentPicker_(new AttachmentPicker),
      submit_(new OrvekPrimaryButton(QStringLiteral("Отправить заявку"), QStringLiteral("send"),
                                     [this] { submit(); })),
      status_(new StatusBox(QString(), true)) {
    gps_->setObjectName(QStringLiteral("requestGps"));
    orvek_->setObjectName(QStringLiteral("requestOrvek"));
    attachmentPicker_->setObjectName(QStringLiteral("requestAttachments"));
    submit_->setObjectName(QStringLiteral("requestSubmit"));
    status_->setObjectName(QStringLiteral("requestStatus"));
    status_->hide();
    // Puts the GPS button's text and enabled state in line with locating_ from the start.
    setLocating(false);
    connect(attachmentPicker_, &AttachmentPicker::addRequested, this,
            [this] { services_.tasks.start(pickAttachments()); });
    connect(attachmentPicker_, &AttachmentPicker::removeRequested, this,
            &ServiceRequestScreen::removeAttachment);
    connect(attachmentPicker_, &AttachmentPicker::screenshotRequested, this, [this] {
        // takeScreenshot sets capturing_ itself and clears it only on a live page, so only one
        // capture runs at a time.
        if (!capturing_) {
            services_.tasks.start(takeScreenshot());
        }
    });

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(gps_);
    buttons->addWidget(orvek_);
    buttons->addStretch();
    auto* buttonColumn = new QWidget;
    buttonColumn->setLayout(buttons);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttonColumn->setFixedWidth(kButtonColumnWidth);
    auto* addressRow = new QHBoxLayout;
    addressRow->setSpacing(kFieldGap);
    // Stretch 1 gives the address field all the width left after the fixed 150-pixel button
    // column.
    addressRow->addWidget(address_, 1, Qt::AlignTop);
    addressRow->addWidget(buttonColumn);

    auto* panel = new OrvekPanel;
    QVBoxLayout* column = panel->bodyLayout();
    column->setSpacing(kFieldGap);
    column->addWidget(summary_);
    column->addLayout(addressRow);
    column->addWidget(place_);
    column->addWidget(problem_);
    column->addWidget(attachmentPicker_);
    column->addSpacing(4);
    column->addWidget(submit_);
    bodyLayout()->addWidget(panel);
    bodyLayout()->addWidget(status_);
}

ServiceRequestScreen::~ServiceRequestScreen() {
    // While a submission is busy its files may still be read from disk, so temporary screenshots
    // are left in place; otherwise each temporary file goes with the page.
    if (!submit_->isBusy()) {
        for (const Attachment& attachment : attachments_) {
            if (attachment.temporary) {
                DesktopScreenshot::discard(attachment.path);
            }
        }
    }
}

void ServiceRequestScreen::setProfile(const ClientProfile& profile) {
    profile_ = profile;
    summary_->setProfile(profile);
}

void ServiceRequestScreen::submit() {
    // Checks run in order: profile first, then the trimmed address and problem. The place field
    // may stay empty.
    if (!profile_.isReady()) {
        showStatus(QStringLiteral("Сначала заполните профиль клиента."), false);
        return;
    }
    RequestTexts texts{address_->text().trimmed(), place_->text().trimmed(),
                       problem_->text().trimmed()};
    if (texts.address.isEmpty() || texts.problem.isEmpty()) {
        showStatus(QStringLiteral("Заполните адрес и описание проблемы."), false);
        return;
    }
    submit_->setBusy(true);
    // attachments_ is passed as a copy, and runSubmit sends that copy if the page is gone by the
    // time reading starts. submit_ stays busy until runSubmit finishes on a live page.
    services_.tasks.start(runSubmit(profile_, std::move(texts), attachments_));
}

QCoro::Task<void> ServiceRequestScreen::runSubmit(ClientProfile profile, RequestTexts texts,
                                                  std::vector<Attachment> attachments) {
    // self becomes null once the screen is destroyed; after each co_await, members are reached
    // only through it or after it has been checked.
    QPointer<ServiceRequestScreen> self(this);
    // The services outlive the scope this runs in, the screen may not.
    ServiceRequestSubmission submission(services_.backend, services_.registration);
    OutboxStore& outbox = services_.facilities.outbox;
    // Starts out as the generic text, so a path that sets no specific message shows it.
    QString message = kRequestsUnavailable;
    bool success = false;
    bool notReached = false;
    try {
        // The files go as they stand now, when their reading starts; a page
        // that has gone sends what it had. A named local: g++ 12 mishandles
        // some temporaries of a co_await expression.
        ServiceRequestSubmission::FileSource files = [self, &attachments] {
            // If the page is gone, version stays 0 and the captured list is sent. The keepReading
            // check below then always passes, because !self is true.
            quint64 version = 0;
            if (self) {
                attachments = self->attachments_;
                version = self->attachmentsVersion_;
            }
            // Example: reading starts at version 4; the customer removes a file, setAttachments
            // makes the count 5, and before the next piece keepReading sees 5 != 4 and returns
            // false.
            return requestFiles(attachments, [self, version] {
                return !self || self->attachmentsVersion_ == version;
            });
        };
        // Only ServiceRequestNotReached leads to the outbox. A rejection shows its status number,
        // a registration failure shows its own message, and anything else shows the generic text.
        const QString number = co_await submission.submit(profile, texts, std::move(files));
        message = QStringLiteral("Заявка отправлена. Номер: ") + number + u'.';
        success = true;
    } catch (const ClientRegistrationFailure& failure) {
        message = failure.message();
    } catch (const ServiceRequestRejected& rejected) {
        message =
            QStringLiteral("Не удалось отправить заявку: ") + QString::number(rejected.status);
    } catch (const ServiceRequestNotReached&) {
        notReached = true;
    } catch (...) {
        message = kRequestsUnavailable;
    }
    if (notReached) {
        // Kept with the files as they stand now, to go when the server can
        // be reached again.
        if (self) {
            // Files added or removed since the attempt started are what gets queued; if the page
            // is gone, the list last read stands.
            attachments = self->attachments_;
        }
        try {
            // requestFiles is called without keepReading, so the queued copy is not tied to
            // attachmentsVersion_.
            co_await outbox.add(profile, texts, requestFiles(attachments));
            message = kQueued;
            success = true;
        } catch (const OutboxRefused& refused) {
            message = notQueuedMessage(refused.reason);
        } catch (...) {
            message = kRequestsUnavailable;
        }
    }
    // Every outcome, whether sent, queued or refused, is settled before this check, so the server
    // and outbox work finishes even if the page closed; only the widget updates are skipped.
    if (!self) {
        co_return;
    }
    // Both a sent and a queued request clear the problem text and the attachments, with their
    // temporary screenshots; the address and place stay for the next request.
    if (success) {
        problem_->setText(QString());
        clearAttachments();
    }
    showStatus(message, success);
    submit_->setBusy(false);
}

QCoro::Task<void> ServiceRequestScreen::pickAttachments() {
    QPointer<ServiceRequestScreen> self(this);
    // The chooser is bound before the co_await, because services_ belongs to a screen that may be
    // gone afterwards.
    FileChooser& files = services_.facilities.files;
    QStringList picked;
    try {
        // Any exception from the chooser counts as a cancel: no message is shown and the list does
        // not change.
        picked = co_await files.chooseFiles(QStringLiteral("Файлы"));
    } catch (...) {
        co_return;  // as if cancelled
    }
    if (!self || picked.isEmpty()) {
        co_return;
    }
    // Each new entry takes a fresh id, so a path picked twice becomes two attachments that can be
    // removed one at a time. setAttachments then bumps the version, which stops a submission still
    // reading the old list.
    std::vector<Attachment> grown = attachments_;
    for (const QString& path : picked) {
        grown.push_back({nextAttachmentId_++, path});
    }
    setAttachments(std::move(grown));
}

QCoro::Task<void> ServiceRequestScreen::takeScreenshot() {
    QPointer<ServiceRequestScreen> self(this);
    DesktopScreenshot& screenshots = services_.facilities.screenshots;
    // The button stays as it is: the window is off the screen meanwhile,
    // and the focus stays where the customer left it.
    capturing_ = true;
    QString path;
    QString failure;
    try {
        path = co_await screenshots.take();
    } catch (const ScreenshotFailure& screenshotFailure) {
        failure = screenshotFailure.message();
    } catch (...) {
        failure = QStringLiteral("Не удалось сделать снимок экрана.");
    }
    // With the page gone, the new screenshot file has no owner, so it is discarded here;
    // capturing_ is left alone because the object no longer exists.
    if (!self) {
        if (!path.isEmpty()) {
            DesktopScreenshot::discard(path);
        }
        co_return;
    }
    // On a failure the message is shown and nothing is attached.
    capturing_ = false;
    if (!failure.isEmpty()) {
        showStatus(failure, false);
        co_return;
    }
    std::vector<Attachment> grown = attachments_;
    // The third field marks the file as temporary, which removeAttachment, clearAttachments and
    // the destructor check before discarding it.
    grown.push_back({nextAttachmentId_++, path, true});
    setAttachments(std::move(grown));
    qCInfo(lcScreenshot) << "screenshot attached";
}

void ServiceRequestScreen::removeAttachment(quint64 id) {
    // Rebuilds the list without the matching id. An unknown id leaves the list as it was but still
    // bumps the version.
    std::vector<Attachment> rest;
    for (const Attachment& attachment : attachments_) {
        if (attachment.id != id) {
            rest.push_back(attachment);
        } else if (attachment.temporary) {
            DesktopScreenshot::discard(attachment.path);
        }
    }
    setAttachments(std::move(rest));
}

void ServiceRequestScreen::clearAttachments() {
    for (const Attachment& attachment : attachments_) {
        if (attachment.temporary) {
            DesktopScreenshot::discard(attachment.path);
        }
    }
    setAttachments({});
}

void ServiceRequestScreen::setAttachments(std::vector<Attachment> attachments) {
    attachments_ = std::move(attachments);
    // Every replacement counts, even one that leaves the list the same, so a running submission
    // stops reading whenever the list is set.
    ++attachmentsVersion_;
    attachmentPicker_->setAttachments(attachments_);
}

QCoro::Task<void> ServiceRequestScreen::useGps() {
    QPointer<ServiceRequestScreen> self(this);
    Location& location = services_.facilities.location;
    ReverseGeocoder& geocoder = services_.facilities.geocoder;
    // Location, geocoder and the copied map base are bound before the first co_await and stay
    // valid, because the facilities outlive the page's tasks.
    const QString mapBase = services_.facilities.mapBase;
    setLocating(true);
    QString message = kLocationFailed;
    bool success = false;
    std::optional<QString> address;
    try {
        // Checks run in order: service enabled, then permission (asked for once only if plainly
        // denied; deniedForever is not asked again), then a position within kFixLimit, then
        // reverse geocoding.
        if (!co_await location.isServiceEnabled()) {
            message = QStringLiteral("Включите службу геолокации Windows и попробуйте еще раз.");
        } else {
            LocationPermission permission = co_await location.checkPermission();
            if (permission == LocationPermission::denied) {
                permission = co_await location.requestPermission();
            }
            if (permission == LocationPermission::denied ||
                permission == LocationPermission::deniedForever) {
                message = QStringLiteral(
                    "Windows не дал приложению доступ к геоданным. Можно указать адрес вручную.");
            } else {
                const GeoPosition position =
                    co_await location.currentPosition(QDeadlineTimer(kFixLimit));
                const QString latitude = shownCoordinate(position.latitude);
                const QString longitude = shownCoordinate(position.longitude);
                const std::optional<QString> found =
                    co_await geocoder.reverseGeocode(position.latitude, position.longitude);
                // Longitude comes first: latitude 55.7558 and longitude 37.6173 give mapBase +
                // "37.617300,55.755800".
                const QString mapLink = mapBase + longitude + u',' + latitude;
                // A found address is cut to kLongestFoundAddress; without one the coordinates are
                // written instead, e.g. "GPS: 55.755800, 37.617300". Either way the map link
                // follows on its own line.
                address = (found ? cutText(*found, kLongestFoundAddress)
                                 : QStringLiteral("GPS: ") + latitude + QStringLiteral(", ") +
                                       longitude) +
                          QStringLiteral("\n2GIS: ") + mapLink;
                message = QStringLiteral("Геоданные добавлены в адрес.");
                success = true;
            }
        }
    } catch (...) {
        // Any exception from the location service or the geocoder ends with the generic location
        // message and leaves address empty.
        message = kLocationFailed;
    }
    if (!self) {
        co_return;
    }
    // address is set only on success, so a failed lookup keeps whatever the customer typed.
    if (address) {
        address_->setText(*address);
    }
    showStatus(message, success);
    setLocating(false);
}

void ServiceRequestScreen::useOrvekAddress() {
    // Overwrites the address field with the configured shop address, whatever it held.
    address_->setText(services_.facilities.shopAddress);
    showStatus(QStringLiteral("Адрес ORVEK добавлен в заявку."), true);
}

// The button keeps its action (it is running while this is called from it)
// and is only disabled.
void ServiceRequestScreen::setLocating(bool locating) {
    locating_ = locating;
    gps_->setText(locating ? QStringLiteral("GPS...") : kGps);
    gps_->setEnabled(!locating);
}

void ServiceRequestScreen::showStatus(const QString& message, bool success) {
    status_->present(message, success);
}

}  // namespace orvek
