/*
 * Keeps the sentences for standard error in one place, so that commands failing for the same
 * reason use the same words. Fixed sentences are compile-time string views; those that take a file
 * name, a folder or a path are built by functions that return a string of their own. None of the
 * views ends in a line break, because tell adds it.
 */
#pragma once

#include <string>
#include <string_view>

namespace tessarind::cli {

// The texts the command line tells on standard error; where the window says the same, in
// its words.
inline constexpr std::string_view kWrongPassword = "The password is not correct.";
inline constexpr std::string_view kAlreadyRunning =
    "Tessarind is already running from this folder.";
inline constexpr std::string_view kNoProgramFolder =
    "The folder of tessarind-cli could not be told, so no store was opened.";
inline constexpr std::string_view kNoUser =
    "No user is set up in this folder yet. Start Tessarind once to set one up.";
inline constexpr std::string_view kNoTerminal =
    "There is no terminal to ask for the password. Give it on standard input with "
    "--password-stdin.";
inline constexpr std::string_view kNoPasswordGiven = "No password was given.";
inline constexpr std::string_view kStoreNotRead = "Tessarind.ini could not be read.";
inline constexpr std::string_view kStoreNotOpened =
    "The records could not be opened. Nothing was changed.";
inline constexpr std::string_view kMalformedStore =
    "Tessarind.ini is malformed: a record count is not a number.";
inline constexpr std::string_view kSaveFailure = "The change could not be saved.";
// The limit stands here in words, while addRecord compares with records::kMaxRecordCount, so a
// change of that constant has to be made in this text too.
inline constexpr std::string_view kCategoryFull =
    "A category holds at most a million records. Nothing was added.";
inline constexpr std::string_view kPasswordsDiffer = "The passwords do not match";
inline constexpr std::string_view kNoRandomPassword = "No random password could be made.";
inline constexpr std::string_view kEndedBeforeSave = "Ended before the change was saved.";
// exportRecords tells this after the login and before any record goes out.
inline constexpr std::string_view kExportWarning =
    "The exported file holds every password in plain text: anyone who can read the file can "
    "read them all.";

std::string unsafeFile(std::string_view fileName);
std::string untrustedFile(std::string_view file, std::string_view mend);
std::string modesNotKept(std::string_view folder);
std::string workingCopyLeftOnDisk(std::string_view path);
std::string encryptorNotParked(std::string_view runningPath, std::string_view parkedName);
std::string workingCopyLeftBehindRemoved(std::string_view path);

} // namespace tessarind::cli
