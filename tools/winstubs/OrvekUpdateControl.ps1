# ORVEK update helper, stand-in edition.
#
# The setup installs the real OrvekUpdateControl.ps1 under
# ORVEK Service\updater. In a stand-in Windows tree this file only takes its
# place: the client's launcher checks its location and SHA-256, and the
# powershell.exe stand-in then does the helper's work itself
# (tools/winstubs/update_helper_stand_in.h). A development build expects
# exactly this file's digest.
param(
  [ValidateSet('Start', 'Status')][string]$Action,
  [ValidateSet('Service', 'Operator')][string]$Product,
  [int]$ExpectedBuild,
  [string]$RequestId,
  [string]$RunId,
  [string]$RequestedUtc
)
throw 'The stand-in update helper runs inside the powershell.exe stand-in only.'
