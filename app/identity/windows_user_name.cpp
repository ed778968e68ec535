/*
 * Builds the domain-qualified Windows account name from the environment and falls back to the bare
 * user name.
 */
#include "identity/windows_user_name.h"

namespace orvek {

QString windowsUserName(const Environment& environment) {
    const QString user = environment.trimmedVariable(QStringLiteral("USERNAME"));
    const QString domain = environment.trimmedVariable(QStringLiteral("USERDOMAIN"));
    if (!user.isEmpty() && !domain.isEmpty() && !user.contains(u'\\')) {
        return domain + u'\\' + user;
    }
    return user;
}

}  // namespace orvek
