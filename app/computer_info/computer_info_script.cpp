/*
 * Supplies the collection script as one string, built on first call and trimmed, which the
 * collector passes to PowerShell as a command. The script reads the computer system, the operating
 * system, the processor and one list per section, then prints a single compressed JSON object
 * through ConvertTo-Json at depth 6. Each section list is wrapped in @(), so a lone item still
 * becomes an array. Every string passes through Get-OrvekText, so a null becomes empty and text is
 * trimmed. Printers are listed default first and then by name; driver issues are sorted by device
 * class, then by name.
 */
#include "computer_info/computer_info_script.h"

namespace orvek {

// Every CIM query may fail on its own: the error preference lets the script
// go on, so a failed section stays empty or keeps its default.
const QString& computerInfoScript() {
    // Output is UTF-8 without a BOM. Sizes are bytes divided by 2^30 and rounded to one decimal
    // with banker's rounding: 17179869184 bytes gives 16, and null gives 0. Disks come from
    // Get-PhysicalDisk, falling back to Win32_DiskDrive when that yields none; a missing or
    // unspecified media type is guessed from the name. Network addresses keep only dotted IPv4
    // forms. Shares drop ADMIN$, IPC$, print$ and letter-plus-dollar shares. Driver issues skip
    // codes 0, 22, 45 and 47, and take provider, version and signature from Win32_PnPSignedDriver
    // by device ID.
    static const QString script = QString::fromUtf8(R"ps1(
[Console]::OutputEncoding = [Text.UTF8Encoding]::new($false)
$OutputEncoding = [Text.UTF8Encoding]::new($false)
$ErrorActionPreference = 'SilentlyContinue'
function ConvertTo-OrvekGb($value) {
  if ($null -eq $value) { return 0 }
  return [Math]::Round([double]$value / [Math]::Pow(2, 30), 1, [MidpointRounding]::ToEven)
}
function Get-OrvekText($value) {
  if ($null -eq $value) { return '' }
  return ([string]$value).Trim()
}
$computerSystem = Get-CimInstance Win32_ComputerSystem | Select-Object -First 1
$os = Get-CimInstance Win32_OperatingSystem | Select-Object -First 1
$cpu = Get-CimInstance Win32_Processor | Select-Object -First 1
$operatingSystem = 'Windows'
if ($os) { $operatingSystem = ((Get-OrvekText $os.Caption) + ' ' + (Get-OrvekText $os.OSArchitecture)).Trim() }
$processor = 'Не определён'
if ($cpu) { $processor = Get-OrvekText $cpu.Name }
$memory = 0
if ($computerSystem) { $memory = ConvertTo-OrvekGb $computerSystem.TotalPhysicalMemory }
$graphics = @()
$graphics = @(Get-CimInstance Win32_VideoController | ForEach-Object {
  [ordered]@{ name = Get-OrvekText $_.Name; memory_gb = ConvertTo-OrvekGb $_.AdapterRAM }
})
$disks = @()
$disks = @(Get-PhysicalDisk | ForEach-Object {
  $friendly = Get-OrvekText $_.FriendlyName
  $type = Get-OrvekText $_.MediaType
  if ($type -eq '' -or $type -eq 'Unspecified') {
    if ($friendly -match 'NVMe|SSD|Solid') { $type = 'SSD' }
    elseif ($friendly -match 'HDD|Hard') { $type = 'HDD' }
    else { $type = 'Накопитель' }
  }
  [ordered]@{ name = $friendly; size_gb = ConvertTo-OrvekGb $_.Size; type = $type }
})
if ($disks.Count -eq 0) {
  $disks = @(Get-CimInstance Win32_DiskDrive | ForEach-Object {
    $model = Get-OrvekText $_.Model
    $type = 'HDD / накопитель'
    if ($model -match 'NVMe|SSD|Solid') { $type = 'SSD' }
    [ordered]@{ name = $model; size_gb = ConvertTo-OrvekGb $_.Size; type = $type }
  })
}
$volumes = @()
$volumes = @(Get-CimInstance Win32_LogicalDisk -Filter 'DriveType = 3' | ForEach-Object {
  $used = $null
  if ($null -ne $_.Size -and $null -ne $_.FreeSpace) { $used = $_.Size - $_.FreeSpace }
  [ordered]@{
    name = Get-OrvekText $_.DeviceID
    label = Get-OrvekText $_.VolumeName
    total_gb = ConvertTo-OrvekGb $_.Size
    used_gb = ConvertTo-OrvekGb $used
    free_gb = ConvertTo-OrvekGb $_.FreeSpace
  }
})
$network = @()
$network = @(Get-CimInstance Win32_NetworkAdapterConfiguration -Filter 'IPEnabled = TRUE' | ForEach-Object {
  $ip = @($_.IPAddress | ForEach-Object { Get-OrvekText $_ } | Where-Object { $_ -match '^\d{1,3}(\.\d{1,3}){3}$' }) -join ', '
  $gateway = @($_.DefaultIPGateway | ForEach-Object { Get-OrvekText $_ }) -join ', '
  $mode = 'Статический'
  if ($_.DHCPEnabled) { $mode = 'DHCP' }
  [ordered]@{ name = Get-OrvekText $_.Description; ip = $ip; mode = $mode; gateway = $gateway }
})
$shares = @()
$shares = @(Get-CimInstance Win32_Share -Filter 'Type = 0' | Where-Object {
  $shareName = Get-OrvekText $_.Name
  $shareName -notin @('ADMIN$', 'IPC$', 'print$') -and $shareName -notmatch '^\p{L}\$$'
} | ForEach-Object {
  [ordered]@{ name = Get-OrvekText $_.Name; path = Get-OrvekText $_.Path; description = Get-OrvekText $_.Description }
})
$printers = @()
$printers = @(Get-CimInstance Win32_Printer | Sort-Object -Property @{ Expression = { [bool]$_.Default }; Descending = $true }, @{ Expression = { Get-OrvekText $_.Name } } | ForEach-Object {
  $status = switch ([int]$_.PrinterStatus) {
    3 { 'Готов' }
    4 { 'Печатает' }
    5 { 'Прогрев' }
    6 { 'Печать остановлена' }
    7 { 'Не в сети' }
    default { 'Установлен' }
  }
  [ordered]@{
    name = Get-OrvekText $_.Name
    driver = Get-OrvekText $_.DriverName
    port = Get-OrvekText $_.PortName
    status = $status
    is_default = [bool]$_.Default
    is_network = [bool]$_.Network
    is_shared = [bool]$_.Shared
    share_name = Get-OrvekText $_.ShareName
  }
})
$problemTexts = @{
  1 = 'Устройство настроено неправильно'
  3 = 'Драйвер повреждён или отсутствует'
  10 = 'Устройство не может быть запущено'
  12 = 'Недостаточно свободных ресурсов'
  14 = 'Для завершения настройки требуется перезагрузка'
  18 = 'Требуется переустановка драйвера'
  19 = 'Повреждены сведения о конфигурации в реестре'
  21 = 'Windows удаляет это устройство'
  24 = 'Устройство отсутствует, работает неправильно или без драйвера'
  28 = 'Драйверы для устройства не установлены'
  29 = 'Устройство отключено микропрограммой'
  31 = 'Windows не может загрузить необходимые драйверы'
  32 = 'Драйвер устройства отключён'
  33 = 'Windows не может определить необходимые ресурсы'
  34 = 'Параметры устройства определены неправильно'
  35 = 'Микропрограмма компьютера не содержит необходимых сведений'
  36 = 'Не удалось настроить запрос прерывания IRQ'
  37 = 'Не удалось инициализировать драйвер устройства'
  38 = 'Предыдущая версия драйвера всё ещё находится в памяти'
  39 = 'Драйвер повреждён или отсутствует'
  40 = 'Отсутствуют или повреждены сведения о драйвере в реестре'
  41 = 'Драйвер загружен, но устройство не найдено'
  42 = 'В системе уже запущено дублирующее устройство'
  43 = 'Windows остановила устройство из-за обнаруженной проблемы'
  44 = 'Приложение или служба остановила устройство'
  48 = 'Драйвер заблокирован из-за несовместимости'
  49 = 'Повреждён системный куст реестра устройства'
  52 = 'Windows не может проверить цифровую подпись драйвера'
  54 = 'В работе устройства произошёл сбой'
}
$signedDrivers = @{}
Get-CimInstance Win32_PnPSignedDriver | ForEach-Object {
  $driverId = Get-OrvekText $_.DeviceID
  if ($driverId -ne '') { $signedDrivers[$driverId] = $_ }
}
$driverIssues = @()
$driverIssues = @(Get-CimInstance Win32_PnPEntity | Where-Object {
  [int]$_.ConfigManagerErrorCode -notin @(0, 22, 45, 47) -and ($null -eq $_.Present -or $_.Present -eq $true)
} | Sort-Object -Property @{ Expression = { Get-OrvekText $_.PNPClass } }, @{ Expression = { Get-OrvekText $_.Name } } | ForEach-Object {
  $code = [int]$_.ConfigManagerErrorCode
  $deviceName = Get-OrvekText $_.Name
  if ($deviceName -eq '') { $deviceName = Get-OrvekText $_.Caption }
  if ($deviceName -eq '') { $deviceName = 'Неизвестное устройство' }
  $problem = $problemTexts[$code]
  if ($null -eq $problem) { $problem = 'Проблема устройства, код ' + $code }
  $deviceId = Get-OrvekText $_.DeviceID
  $provider = ''
  $version = ''
  $signed = $false
  if ($deviceId -ne '' -and $signedDrivers.ContainsKey($deviceId)) {
    $driver = $signedDrivers[$deviceId]
    $provider = Get-OrvekText $driver.DriverProviderName
    $version = Get-OrvekText $driver.DriverVersion
    $signed = [bool]$driver.IsSigned
  }
  [ordered]@{
    name = $deviceName
    device_class = Get-OrvekText $_.PNPClass
    manufacturer = Get-OrvekText $_.Manufacturer
    device_id = $deviceId
    error_code = $code
    error = $problem
    driver_provider = $provider
    driver_version = $version
    is_signed = $signed
  }
})
[ordered]@{
  computer_name = Get-OrvekText $env:COMPUTERNAME
  operating_system = $operatingSystem
  processor = $processor
  memory_gb = $memory
  graphics = @($graphics)
  disks = @($disks)
  volumes = @($volumes)
  network = @($network)
  shares = @($shares)
  printers = @($printers)
  driver_issues = @($driverIssues)
} | ConvertTo-Json -Depth 6 -Compress
)ps1")
                                      .trimmed();
    // Returns a reference to the function-local static, so every call shares one string.
    return script;
}

}  // namespace orvek
