#pragma once

#include <QString>
#include <optional>

#include "stand_in_tree.h"

namespace orvek::winstubs {

// The update manifest's signature check, recognised by its exact text inside
// the wrapper and performed as Windows PowerShell would: the input is Base64
// of {"public_key_xml", "payload_base64", "signature_base64"}; the key is an
// RSAKeyValue XML text; the signature is RSASSA-PKCS1-v1_5 with SHA-256 over
// the payload's bytes. Prints "valid" or "invalid". A malformed input, key or
// Base64 text throws, as .NET does; so does a key that is not 3072 bits, the
// only size the client's release key has. powershell.exe.signature.json
// makes it hang or fail.
// nullopt when the script is not this one; otherwise the exit code.
std::optional<int> runSignatureCheckScript(const QString& script, const QString& input,
                                           const std::optional<StandInTree>& tree);

// This build's check of the script's input, once the behaviour file has let
// the work go on. The Windows build of the stand-ins has none: it answers
// with kBadInvocation and says so on standard error.
int checkSignature(const QString& input);

// Whether the script is the signature check's, exactly.
bool isSignatureCheckScript(const QString& script);

}  // namespace orvek::winstubs
