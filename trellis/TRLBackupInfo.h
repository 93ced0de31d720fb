#pragma once
// TRLBackupInfo — one store of the web view's local data (a file or a folder)
// and the path of its copy in the Backups folder, with the rules that decide
// which side is newer: a side that does not exist is never newer; two folders
// compare entry by entry at any depth, and one newer entry makes the whole
// folder newer. Copies keep modification dates, so a store and its fresh copy
// are equal and neither is copied again.
//
// A plain value; the newer-than tests only read file dates. Any thread.

#include "platform/core/Object.h"

#include <string>

class TRLBackupInfo final : public platform::Object {
public:
    TRLBackupInfo() = default;
    TRLBackupInfo(std::string original, std::string backup, std::string label) :
        original_(std::move(original)), backup_(std::move(backup)), label_(std::move(label)) {}

    const std::string& original() const { return original_; }
    void setOriginal(std::string path) { original_ = std::move(path); }
    const std::string& backup() const { return backup_; }
    void setBackup(std::string path) { backup_ = std::move(path); }
    const std::string& label() const { return label_; }
    void setLabel(std::string label) { label_ = std::move(label); }

    // Neither has a modification date: false; only b lacks one: true;
    // otherwise whether a's date is later than b's.
    static bool file_isNewerThanFile(const std::string& a, const std::string& b);
    // False when a does not exist; two folders: whether any entry under a is
    // newer than the entry at the same relative path under b; else the file test.
    static bool item_isNewerThanItem(const std::string& a, const std::string& b);

    bool shouldBackup() const { return item_isNewerThanItem(original_, backup_); }
    bool shouldRestore() const { return item_isNewerThanItem(backup_, original_); }

private:
    std::string original_;
    std::string backup_;
    std::string label_;
};
