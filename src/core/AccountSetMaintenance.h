#pragma once

// The commands of the main menu's 帐套管理 group that work on the whole
// account set: backup, restore and rebuild. Each is registered as a command
// of the same name.
void BackupDatabase();
// Restores the account set from a backup file and ends the program. The
// file is chosen first; other sessions are looked at only after that.
void RestoreDatabase();
// Deletes every bill and ledger row and sets the stock books back to not
// started; the session's stock period and the status bar follow.
void RebuildDatabase();

// Registers the three commands, the options window and the upgrade form.
void registerAccountSetMaintenance();
