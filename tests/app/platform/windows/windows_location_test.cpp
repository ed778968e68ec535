// The Windows location service as the client meets it: a location object of
// our own, registered as the system's (CLSID_Location) for this process, in
// the states the service and the privacy settings put it in.
#include "platform/windows/windows_location.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <optional>
#include <vector>

#include "platform/cancelled.h"
#include "platform/windows/com_object.h"
#include "run_task.h"

namespace orvek {
namespace {

using Microsoft::WRL::ComPtr;
using test::runTask;

// Only latitude and longitude carry data; every other report query returns E_NOTIMPL.
class StandInReport final : public ComObject<ILatLongReport, ILocationReport> {
public:
    StandInReport(double latitude, double longitude) : latitude_(latitude), longitude_(longitude) {}

    HRESULT STDMETHODCALLTYPE GetSensorID(SENSOR_ID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTimestamp(SYSTEMTIME*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetValue(REFPROPERTYKEY, PROPVARIANT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetLatitude(DOUBLE* value) override {
        *value = latitude_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetLongitude(DOUBLE* value) override {
        *value = longitude_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetErrorRadius(DOUBLE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAltitude(DOUBLE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAltitudeError(DOUBLE*) override { return E_NOTIMPL; }

private:
    double latitude_;
    double longitude_;
};

// The computer's location service and its privacy settings, shared by
// every location object made while a test runs.
struct Service {
    // A status the service moves to afterMs milliseconds after a registration for reports.
    struct Change {
        int afterMs;
        LOCATION_REPORT_STATUS status;
    };

    // GetReportStatus returns this; set() changes it and notifies the listeners.
    LOCATION_REPORT_STATUS status = REPORT_RUNNING;
    // With no position, GetReport returns ERROR_NO_DATA and set() sends no report when running.
    std::optional<GeoPosition> position;
    // What happens once a wait has registered for reports.
    std::vector<Change> changes;
    // RequestPermissions' answer, and the status it leaves.
    HRESULT requestAnswer = S_OK;
    // When present, RequestPermissions switches status to this before it returns its answer.
    std::optional<LOCATION_REPORT_STATUS> statusAfterRequest;

    // Ends the changes still to come with the test that set them.
    QObject* changesContext = nullptr;
    // Events from RegisterForReport; UnregisterForReport clears them all, so an empty list at the
    // end shows no registration was left behind.
    std::vector<ComPtr<ILocationEvents>> listeners;
    // The tests require unregistrations to equal registrations after every position request.
    int registrations = 0;
    int unregistrations = 0;
    int requests = 0;
    // This is true only if the last RequestPermissions call had no parent window and was not
    // modal.
    bool requestWithoutParentOrWait = true;
    // SetDesiredAccuracy sets this only for high accuracy on lat-long reports and clears it
    // otherwise.
    bool highAccuracy = false;

    // Stores the new status and tells each listener; a running status with a position also
    // delivers a fresh report.
    void set(LOCATION_REPORT_STATUS next) {
        status = next;
        // The loop walks a copy, so a listener cleared by a callback does not disturb the
        // iteration.
        const auto listening = listeners;
        for (const ComPtr<ILocationEvents>& events : listening) {
            events->OnStatusChanged(IID_ILatLongReport, next);
            if (next == REPORT_RUNNING && position) {
                ComPtr<ILocationReport> report;
                report.Attach(new StandInReport(position->latitude, position->longitude));
                events->OnLocationChanged(IID_ILatLongReport, report.Get());
            }
        }
    }
};

class StandInLocation final : public ComObject<ILocation> {
public:
    explicit StandInLocation(Service& service) : service_(service) {}

    HRESULT STDMETHODCALLTYPE RegisterForReport(ILocationEvents* events, REFIID type,
                                                DWORD) override {
        // Only lat-long reports are served; any other type is refused with E_INVALIDARG.
        if (type != IID_ILatLongReport) {
            return E_INVALIDARG;
        }
        ++service_.registrations;
        service_.listeners.emplace_back(events);
        // Every registration schedules the whole list of changes again, timed from this call.
        // Tying each timer to changesContext cancels it when that object is destroyed.
        for (const Service::Change& change : service_.changes) {
            QTimer::singleShot(change.afterMs, service_.changesContext,
                               [service = &service_, change] { service->set(change.status); });
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE UnregisterForReport(REFIID) override {
        ++service_.unregistrations;
        // Drops every listener, whatever type is passed.
        service_.listeners.clear();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetReport(REFIID type, ILocationReport** report) override {
        // A wrong type or no position both yield a null report and ERROR_NO_DATA.
        if (type != IID_ILatLongReport || !service_.position) {
            *report = nullptr;
            return HRESULT_FROM_WIN32(ERROR_NO_DATA);
        }
        *report = new StandInReport(service_.position->latitude, service_.position->longitude);
        return S_OK;
    }
    // Other types read as REPORT_NOT_SUPPORTED; the call itself reports success either way.
    HRESULT STDMETHODCALLTYPE GetReportStatus(REFIID type,
                                              LOCATION_REPORT_STATUS* status) override {
        *status = type == IID_ILatLongReport ? service_.status : REPORT_NOT_SUPPORTED;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetReportInterval(REFIID, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetReportInterval(REFIID, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDesiredAccuracy(REFIID, LOCATION_DESIRED_ACCURACY*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetDesiredAccuracy(REFIID type,
                                                 LOCATION_DESIRED_ACCURACY accuracy) override {
        // Any call that does not ask for high lat-long accuracy clears the flag.
        service_.highAccuracy =
            type == IID_ILatLongReport && accuracy == LOCATION_DESIRED_ACCURACY_HIGH;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE RequestPermissions(HWND parent, IID types[], ULONG count,
                                                 WINBOOL modal) override {
        ++service_.requests;
        // This is recorded before the arguments are checked, so a refused call updates it too.
        service_.requestWithoutParentOrWait = parent == nullptr && !modal;
        if (count != 1 || types[0] != IID_ILatLongReport) {
            return E_INVALIDARG;
        }
        // The status changes before the answer returns, so a permission check right after the
        // request sees it.
        if (service_.statusAfterRequest) {
            service_.status = *service_.statusAfterRequest;
        }
        return service_.requestAnswer;
    }

private:
    Service& service_;
};

class StandInFactory final : public ComObject<IClassFactory> {
public:
    explicit StandInFactory(Service& service) : service_(service) {}

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        // An outer object asks for aggregation, which this factory refuses.
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        ComPtr<StandInLocation> location;
        // Each creation makes a new location object over the same Service, so all objects made
        // during a case share one state.
        location.Attach(new StandInLocation(service_));
        // QueryInterface hands the caller its own reference, and the local ComPtr releases this
        // one when it goes out of scope.
        return location->QueryInterface(iid, object);
    }
    // There is no server lifetime to manage, so locking is accepted and ignored.
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    Service& service_;
};

// The stand-in is the system's location object while it lives.
class RegisteredService {
public:
    explicit RegisteredService(Service& service) {
        ComPtr<StandInFactory> factory;
        factory.Attach(new StandInFactory(service));
        // Registering the factory under CLSID_Location for in-process use means that creating the
        // location class in this process yields StandInLocation; REGCLS_MULTIPLEUSE lets the
        // factory serve every creation.
        registered_ = SUCCEEDED(CoRegisterClassObject(
            CLSID_Location, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_));
    }
    // The class is revoked only if registration succeeded, since cookie_ is set only then.
    ~RegisteredService() {
        if (registered_) {
            CoRevokeClassObject(cookie_);
        }
    }
    bool registered() const { return registered_; }

private:
    DWORD cookie_ = 0;
    bool registered_ = false;
};

constexpr GeoPosition kAlmaty{43.238949, 76.889709};

TEST(WindowsLocationTest, TheServiceAndTheSettingsGiveTheAnswers) {
    struct Case {
        const char* what;
        Service service;
        bool enabled;
        // What checkPermission must report before any request; a denied value triggers one
        // requestPermission call, whose result must equal answer.
        LocationPermission permission;
        // After asking once; only asked when refused.
        LocationPermission answer;
        // None: the position fails.
        std::optional<GeoPosition> position;
        // Below 1000 ms the wait must last at least this long; otherwise it must end within a
        // second.
        int deadlineMs = 5000;
    };
    const auto service = [](LOCATION_REPORT_STATUS status, std::optional<GeoPosition> position,
                            std::vector<Service::Change> changes = {}) {
        Service made;
        made.status = status;
        made.position = position;
        made.changes = std::move(changes);
        return made;
    };
    // The service starts as REPORT_ACCESS_DENIED, so checkPermission reads denied and the test
    // asks once; the answer and the status it leaves shape the result.
    const auto permissionAnswered = [&](HRESULT answer,
                                        std::optional<LOCATION_REPORT_STATUS> after) {
        Service made = service(REPORT_ACCESS_DENIED, kAlmaty);
        made.requestAnswer = answer;
        made.statusAfterRequest = after;
        return made;
    };
    using enum LocationPermission;
    // The expected results map service statuses onto answers: REPORT_NOT_SUPPORTED means disabled
    // and unableToDetermine, RUNNING and INITIALIZING mean whileInUse, ERROR means
    // unableToDetermine, ACCESS_DENIED means denied, and an ERROR_ACCESS_DENIED answer to the
    // request means deniedForever. A latitude of 91 is off the globe, so that report gives no
    // position.
    const std::vector<Case> cases = {
        {"no location provider",
         service(REPORT_NOT_SUPPORTED, {}),
         false,
         unableToDetermine,
         unableToDetermine,
         {}},
        {"a fix at hand", service(REPORT_RUNNING, kAlmaty), true, whileInUse, whileInUse, kAlmaty},
        {"the fix comes later", service(REPORT_INITIALIZING, kAlmaty, {{150, REPORT_RUNNING}}),
         true, whileInUse, whileInUse, kAlmaty},
        {"the providers recover",
         service(REPORT_ERROR, kAlmaty, {{100, REPORT_INITIALIZING}, {200, REPORT_RUNNING}}), true,
         unableToDetermine, unableToDetermine, kAlmaty},
        {"no fix by the deadline",
         service(REPORT_INITIALIZING, kAlmaty),
         true,
         whileInUse,
         whileInUse,
         {},
         300},
        {"the providers fail until the deadline",
         service(REPORT_ERROR, kAlmaty),
         true,
         unableToDetermine,
         unableToDetermine,
         {},
         300},
        {"access withdrawn while waiting",
         service(REPORT_INITIALIZING, kAlmaty, {{100, REPORT_ACCESS_DENIED}}),
         true,
         whileInUse,
         whileInUse,
         {}},
        {"a report off the globe",
         service(REPORT_RUNNING, GeoPosition{91, 76.9}),
         true,
         whileInUse,
         whileInUse,
         {}},
        {"the privacy settings refuse", permissionAnswered(S_OK, {}), true, denied, denied, {}},
        {"the customer allows it when asked", permissionAnswered(S_OK, REPORT_RUNNING), true,
         denied, whileInUse, kAlmaty},
        {"an administrator turned location off",
         permissionAnswered(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), {}),
         true,
         denied,
         deniedForever,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case works on its own copy, so counts and listeners never carry over.
        Service state = c.service;
        // This object is destroyed at the end of each iteration, which cancels pending changes
        // before they could fire into state after it is gone.
        QObject changesContext;
        state.changesContext = &changesContext;
        // Registered after state is ready, so any location object created in this iteration comes
        // from this factory.
        const RegisteredService registered(state);
        ASSERT_TRUE(registered.registered());
        WindowsLocation location;

        EXPECT_EQ(runTask(location.isServiceEnabled()), c.enabled);
        EXPECT_EQ(runTask(location.checkPermission()), c.permission);
        // Only a denied check leads to a request, and it must be made once, without a parent
        // window and without a modal wait.
        if (c.permission == denied) {
            EXPECT_EQ(runTask(location.requestPermission()), c.answer);
            EXPECT_EQ(state.requests, 1);
            EXPECT_TRUE(state.requestWithoutParentOrWait);
        }

        QElapsedTimer elapsed;
        elapsed.start();
        std::optional<GeoPosition> position;
        // A LocationFailure leaves position empty, which matches cases that expect none.
        try {
            position = runTask(location.currentPosition(QDeadlineTimer(c.deadlineMs)));
        } catch (const LocationFailure&) {
        }
        ASSERT_EQ(position.has_value(), c.position.has_value());
        if (position) {
            EXPECT_DOUBLE_EQ(position->latitude, c.position->latitude);
            EXPECT_DOUBLE_EQ(position->longitude, c.position->longitude);
        }
        // A wait ends at its deadline and not before, unless the service
        // settles it sooner.
        if (c.deadlineMs < 1000) {
            EXPECT_GE(elapsed.elapsed(), c.deadlineMs);
        } else {
            EXPECT_LT(elapsed.elapsed(), 1000);
        }
        // A wait that registered for reports must also have asked for high accuracy.
        EXPECT_TRUE(state.highAccuracy || state.registrations == 0);
        // Whether the wait got a fix, failed or timed out, every registration has been undone by
        // the time currentPosition returns.
        EXPECT_EQ(state.unregistrations, state.registrations);
        EXPECT_TRUE(state.listeners.empty());
    }
}

// Wine has no location service of its own: no location object at all.
TEST(WindowsLocationTest, WithoutALocationObjectTheServiceIsOff) {
    // No class is registered under CLSID_Location in this test, so no location object can be
    // created.
    WindowsLocation location;
    EXPECT_FALSE(runTask(location.isServiceEnabled()));
    EXPECT_EQ(runTask(location.checkPermission()), LocationPermission::unableToDetermine);
    EXPECT_THROW(runTask(location.currentPosition(QDeadlineTimer(5000))), LocationFailure);
}

TEST(WindowsLocationTest, AWaitEndsWhenTheApplicationCloses) {
    Service state;
    // An initializing service with no changes never settles, so only close can end the wait.
    state.status = REPORT_INITIALIZING;
    const RegisteredService registered(state);
    ASSERT_TRUE(registered.registered());
    WindowsLocation location;
    bool closed = false;
    // close comes 200 ms into a wait without a deadline, so only close can end it.
    QTimer::singleShot(200, [&] {
        closed = true;
        location.close();
    });
    EXPECT_THROW(runTask(location.currentPosition(QDeadlineTimer(QDeadlineTimer::Forever))),
                 Cancelled);
    EXPECT_TRUE(closed);
    // Ending the wait by close still unregisters its listener, exactly once.
    EXPECT_EQ(state.unregistrations, 1);
    // After close, a new request fails as Cancelled instead of waiting.
    EXPECT_THROW(runTask(location.currentPosition(QDeadlineTimer(5000))), Cancelled);
}

}  // namespace
}  // namespace orvek

// The UI thread's apartment, as the host makes it.
int main(int argc, char** argv) {
    // The location objects are COM objects, so a single-threaded apartment is set up before Qt
    // starts; if that fails, the run returns 2 before any test.
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return 2;
    }
    int result = 0;
    {
        // The block destroys QCoreApplication before CoUninitialize closes the apartment.
        QCoreApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    CoUninitialize();
    return result;
}
