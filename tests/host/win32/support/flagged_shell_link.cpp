/*
 * Wraps a real shell link object in a COM object that answers for both IShellLinkW and
 * IShellLinkDataList under one reference count. Every IShellLinkW call is passed straight to the
 * wrapped link. The data-list flags live only in the wrapper, so GetFlags reports what
 * withDataFlags was given or what SetFlags last set. Any interface the wrapper does not implement
 * is obtained from the wrapped link itself, so work done through it sees the real link rather than
 * these flags.
 */
#include "flagged_shell_link.h"

#include <shlobj.h>

#include <atomic>

namespace orvek::host::testing {

namespace {

using Microsoft::WRL::ComPtr;

class FlaggedShellLink final : public IShellLinkW, public IShellLinkDataList {
public:
    // Takes over the caller's reference to link and keeps it until the wrapper is destroyed.
    FlaggedShellLink(ComPtr<IShellLinkW> link, DWORD flags)
        : link_(std::move(link)), flags_(flags) {}

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        // IUnknown is answered with the IShellLinkW base, so repeated IUnknown queries return the
        // same pointer.
        if (id == IID_IUnknown || id == IID_IShellLinkW) {
            *object = static_cast<IShellLinkW*>(this);
        } else if (id == IID_IShellLinkDataList) {
            *object = static_cast<IShellLinkDataList*>(this);
        } else {
            // The wrapped link adds its own reference to whatever it returns, so the wrapper's
            // count is not changed here.
            return link_->QueryInterface(id, object);
        }
        AddRef();
        return S_OK;
    }
    // Atomic, so references taken and released on different threads keep one consistent count.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            // The destructor is private, so deleting here through the last Release is the only way
            // an instance ends.
            delete this;
        }
        return left;
    }

    // IShellLinkW: the real link's.
    HRESULT STDMETHODCALLTYPE GetPath(LPWSTR file, int size, WIN32_FIND_DATAW* data,
                                      DWORD flags) override {
        return link_->GetPath(file, size, data, flags);
    }
    HRESULT STDMETHODCALLTYPE GetIDList(PIDLIST_ABSOLUTE* list) override {
        return link_->GetIDList(list);
    }
    HRESULT STDMETHODCALLTYPE SetIDList(PCIDLIST_ABSOLUTE list) override {
        return link_->SetIDList(list);
    }
    HRESULT STDMETHODCALLTYPE GetDescription(LPWSTR name, int size) override {
        return link_->GetDescription(name, size);
    }
    HRESULT STDMETHODCALLTYPE SetDescription(LPCWSTR name) override {
        return link_->SetDescription(name);
    }
    HRESULT STDMETHODCALLTYPE GetWorkingDirectory(LPWSTR folder, int size) override {
        return link_->GetWorkingDirectory(folder, size);
    }
    HRESULT STDMETHODCALLTYPE SetWorkingDirectory(LPCWSTR folder) override {
        return link_->SetWorkingDirectory(folder);
    }
    HRESULT STDMETHODCALLTYPE GetArguments(LPWSTR arguments, int size) override {
        return link_->GetArguments(arguments, size);
    }
    HRESULT STDMETHODCALLTYPE SetArguments(LPCWSTR arguments) override {
        return link_->SetArguments(arguments);
    }
    HRESULT STDMETHODCALLTYPE GetHotkey(WORD* hotkey) override { return link_->GetHotkey(hotkey); }
    HRESULT STDMETHODCALLTYPE SetHotkey(WORD hotkey) override { return link_->SetHotkey(hotkey); }
    HRESULT STDMETHODCALLTYPE GetShowCmd(int* show) override { return link_->GetShowCmd(show); }
    HRESULT STDMETHODCALLTYPE SetShowCmd(int show) override { return link_->SetShowCmd(show); }
    HRESULT STDMETHODCALLTYPE GetIconLocation(LPWSTR path, int size, int* index) override {
        return link_->GetIconLocation(path, size, index);
    }
    HRESULT STDMETHODCALLTYPE SetIconLocation(LPCWSTR path, int index) override {
        return link_->SetIconLocation(path, index);
    }
    HRESULT STDMETHODCALLTYPE SetRelativePath(LPCWSTR path, DWORD reserved) override {
        return link_->SetRelativePath(path, reserved);
    }
    HRESULT STDMETHODCALLTYPE Resolve(HWND window, DWORD flags) override {
        return link_->Resolve(window, flags);
    }
    HRESULT STDMETHODCALLTYPE SetPath(LPCWSTR file) override { return link_->SetPath(file); }

    // IShellLinkDataList: only the flags.
    HRESULT STDMETHODCALLTYPE AddDataBlock(void*) override { return E_NOTIMPL; }
    // Data blocks are refused rather than passed to the wrapped link; the flags are the only extra
    // data this object reports.
    HRESULT STDMETHODCALLTYPE CopyDataBlock(DWORD, void**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE RemoveDataBlock(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFlags(DWORD* flags) override {
        *flags = flags_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFlags(DWORD flags) override {
        // Changes only the wrapper's copy; the wrapped link's own flags are never touched.
        flags_ = flags;
        return S_OK;
    }

private:
    ~FlaggedShellLink() = default;

    ComPtr<IShellLinkW> link_;
    DWORD flags_;
    // Starts at one, for the reference that withDataFlags hands to its caller.
    std::atomic<ULONG> references_{1};
};

}  // namespace

ComPtr<IShellLinkW> withDataFlags(ComPtr<IShellLinkW> link, DWORD flags) {
    ComPtr<IShellLinkW> wrapped;
    // Attach takes over the initial reference without adding one, so the returned pointer holds
    // the only reference and releasing it destroys the wrapper.
    wrapped.Attach(new FlaggedShellLink(std::move(link), flags));
    return wrapped;
}

}  // namespace orvek::host::testing
