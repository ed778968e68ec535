/*
 * Defines the single customer-facing failure of the identity load: a fixed text that names no
 * cause and tells the user what to check before pressing retry.
 */
#include "identity/local_identity_failure.h"

namespace orvek {

LocalIdentityFailure::LocalIdentityFailure()
    : CustomerFailure(QStringLiteral(
          "ORVEK Service не может безопасно создать идентификатор этого пользователя и "
          "RDS-сеанса на данном компьютере. Проверьте доступ к папке LOCALAPPDATA, разрешите "
          "запуск Windows PowerShell и работу DPAPI, затем нажмите «Повторить». Если ошибка "
          "сохраняется, обратитесь к системному администратору.")) {
}

}  // namespace orvek
