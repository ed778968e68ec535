/*
 * Implements the engine used by the Windows host's tests, which reports events instead of running
 * an application. create refuses a project whose application library file does not exist and
 * otherwise logs the project before constructing the engine. The constructor pairs two queued
 * messengers whose tasks run through tasks_: the host end is the engine's messenger, and the
 * application end answers the window channel. sendFromApplication and frameDrawn turn view input
 * into messages and events. The destructor logs the thread's COM state and then "destroyed".
 */
#include "test_engine.h"

#include <windows.h>

#include <objbase.h>

#include <cwchar>
#include <utility>
#include <vector>

#include "event_log.h"
#include "test_engine_protocol.h"

namespace orvek::engine::test {

namespace {

// The application's only channel.
constexpr char kApplicationChannel[] = "orvek_window";

// Calls MultiByteToWideChar twice: first with no buffer to get the UTF-16 unit count, then to fill
// a string of that size. For example, the two UTF-8 bytes of "é" give one unit. A failed count of
// 0 gives an empty string.
std::wstring widen(const std::string& text) {
    const int units =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(units > 0 ? units : 0), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        units);
    return result;
}

// Project paths are relative to the folder of the executable.
std::wstring resolve(const std::string& relativePath) {
    // 32768 wide characters is the longest extended Windows path. A null module handle gives the
    // path of the executable.
    std::vector<wchar_t> module(32768);
    const DWORD length = GetModuleFileNameW(nullptr, module.data(), 32768);
    std::wstring folder(module.data(), length);
    // Keeps everything up to and including the last separator, so "C:\app\host.exe" becomes
    // "C:\app\". With no separator, npos + 1 wraps to 0 and the whole string is erased.
    folder.erase(folder.find_last_of(L"\\/") + 1);
    return folder + widen(relativePath);
}

DWORD shutdownDelayMs() {
    wchar_t text[16] = {};
    // GetEnvironmentVariableW returns 0 when the variable is unset, or a size of 16 or more when
    // the value does not fit. Only a value that fits is parsed. Text that is not a number reads as
    // 0, so there is no delay; "250" gives 250 ms.
    const DWORD length = GetEnvironmentVariableW(kShutdownDelayVariable, text, 16);
    return length > 0 && length < 16 ? static_cast<DWORD>(std::wcstoul(text, nullptr, 10)) : 0;
}

bool isFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    // True only for something that exists and is not a directory.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

EncodableValue describe(const EngineProject& project) {
    EncodableList arguments;
    for (const auto& argument : project.entryPointArguments) {
        arguments.emplace_back(argument);
    }
    // The order matches the "engine" event in the protocol: the four paths and the entry point,
    // then the arguments as a nested list.
    return EncodableList{project.assetsPath, project.icuDataPath, project.applicationLibraryPath,
                         project.entryPointName, std::move(arguments)};
}

}  // namespace

std::unique_ptr<TestEngine> TestEngine::create(const EngineProject& project) {
    // A missing library gives null and writes no event at all.
    if (!isFile(resolve(project.applicationLibraryPath))) {
        return nullptr;
    }
    writeEvent("engine " + toHex(StandardMethodCodec::encodeValue(describe(project))));
    return std::unique_ptr<TestEngine>(new TestEngine());
}

TestEngine::TestEngine() {
    // Each messenger task is posted to tasks_ and runs later from the message loop. tasks_ is
    // declared before both ends, so it is built before them and destroyed after them.
    auto ends = QueuedMessenger::createPair(
        [this](QueuedMessenger::Task task) { tasks_.post(std::move(task)); });
    hostEnd_ = std::move(ends.first);
    appEnd_ = std::move(ends.second);
    // Every call on the window channel is logged with its bytes in hex and answered with an
    // encoded empty success.
    appEnd_->setMessageHandler(kApplicationChannel, [](ByteBuffer message, BinaryReply reply) {
        writeEvent(std::string("call ") + kApplicationChannel + " " + toHex(message));
        reply(StandardMethodCodec::encodeReply(MethodReply::success()));
    });
}

TestEngine::~TestEngine() {
    // Any shutdown delay happens before the COM probe, so the probe reflects the thread's state
    // after that wait.
    Sleep(shutdownDelayMs());
    // The real engine's facilities (the file dialog) need COM until they go.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE means COM was already initialised on this thread, so it is still held. S_OK or a
    // failure both mean it was not.
    writeEvent(com == S_FALSE ? "com held" : "com released");
    // Only a successful CoInitializeEx is balanced, leaving the thread's COM count as it was.
    if (SUCCEEDED(com)) {
        CoUninitialize();
    }
    // The destructor body runs before the members go, so this event comes before the messengers
    // and the task window are destroyed.
    writeEvent("destroyed");
}

PluginRegistrar& TestEngine::registrarForPlugin(const std::string& pluginName) {
    // The first call for a name creates an empty entry, which is filled once. Later calls with the
    // same name return the same registrar, and the map's node keeps its address stable.
    auto& registrar = registrars_[pluginName];
    if (!registrar) {
        registrar = std::make_unique<PluginRegistrar>(pluginName);
    }
    return *registrar;
}

void TestEngine::setNextFrameCallback(std::function<void()> callback) {
    // Replaces any callback not yet run.
    nextFrame_ = std::move(callback);
}

void TestEngine::reloadSystemFonts() {
    writeEvent("fonts");
}

void TestEngine::sendFromApplication(const std::string& channel, ByteBuffer message,
                                     std::uintptr_t tag) {
    // The tag is captured by value, so the reply event names the tag the test chose even when the
    // reply comes later.
    appEnd_->send(channel, std::move(message), [tag](ByteBuffer reply) {
        writeEvent("reply " + std::to_string(tag) + " " + toHex(reply));
    });
}

void TestEngine::frameDrawn(bool shown) {
    writeEvent(shown ? "frame shown" : "frame hidden");
    // The slot is emptied before the call, so the callback runs at most once. A callback that sets
    // a new one keeps it for the next frame.
    if (auto callback = std::exchange(nextFrame_, {})) {
        callback();
    }
}

}  // namespace orvek::engine::test

namespace orvek::engine {

std::unique_ptr<Engine> createEngine(const EngineProject& project) {
    // Null when create refuses the project.
    return test::TestEngine::create(project);
}

}  // namespace orvek::engine
