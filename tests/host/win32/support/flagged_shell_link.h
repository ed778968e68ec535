#pragma once

#include <windows.h>

#include <shobjidl.h>
#include <wrl/client.h>

namespace orvek::host::testing {

// A shell link that reports extra data flags (SLDF_...) on top of a real link
// object, which it passes everything else to. For flags that the shell link
// object of this test system does not keep, such as "run as administrator".
Microsoft::WRL::ComPtr<IShellLinkW> withDataFlags(Microsoft::WRL::ComPtr<IShellLinkW> link,
                                                  DWORD flags);

}  // namespace orvek::host::testing
