#include "windows_user_name.h"

namespace orvek {

QString windowsUserName(const Environment& environment) {
    const auto trimmed = [&environment](const char* name) {
        return environment.variable(QString::fromLatin1(name)).value_or(QString()).trimmed();
    };
    const QString user = trimmed("USERNAME");
    const QString domain = trimmed("USERDOMAIN");
    if (!user.isEmpty() && !domain.isEmpty() && !user.contains(u'\\')) {
        return domain + u'\\' + user;
    }
    return user;
}

}  // namespace orvek
