// Downloading a missing prerequisite archive: the download address, the texts with numbers,
// the steps around the transfer (against a fake transfer and a fake file system), the
// checks of the prerequisite dialog and the choice between download, dialog and failure.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive_choice.h"
#include "config_interpreter.h"
#include "download_address.h"
#include "download_fetcher.h"
#include "download_texts.h"
#include "fake_run.h"
#include "prerequisite_download.h"

namespace {

PrerequisiteArchive Record(const std::string& url = "") {
    return PrerequisiteArchive{"Runtime 4.8", "Runtime48.exe", url, "73400320"};
}

DownloadLocation Site(const std::string& server, const std::string& path = "") {
    DownloadLocation location;
    location.server = server;
    location.path = path;
    return location;
}

TEST(DownloadAddressTest, PlaceholdersAreReplacedOnce) {
    const PrerequisiteArchive archive = Record("redist/[PACKAGE_ARCHIVE]");
    struct Row {
        const char* text;
        const char* expected;
    } const rows[] = {
        {"[PACKAGE_NAME]", "Runtime 4.8"},
        {"x/[PACKAGE_FILE]", "x/runtime.msi"},
        {"[PACKAGE_PATH]", "redist/[PACKAGE_ARCHIVE]"},  // a value is not searched again
        {"[PACKAGE_ARCHIVE][PACKAGE_ARCHIVE]", "Runtime48.exeRuntime48.exe"},
        {"[package_name] [PACKAGE_NAME", "[package_name] [PACKAGE_NAME"},
        {"", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.expected, ReplacePackagePlaceholders(row.text, archive, "runtime.msi"))
            << row.text;
}

TEST(DownloadAddressTest, LocationFromItsPartsOrItsCompleteAddress) {
    DownloadLocation full = Site("", "");
    full.url = "https://cdn.example.test/files/";
    DownloadLocation parts = Site(" downloads.example.test ", "\\pub\\setup\\");
    parts.protocolText = "FTP";
    parts.port = "2121";
    parts.user = "fetch";
    parts.password = "s3cret!";
    DownloadLocation userOnly = Site("h");
    userOnly.user = "anon";
    struct Row {
        DownloadLocation location;
        const char* url;
        const char* shown;
    } const rows[] = {
        {Site("127.0.0.1"), "http://127.0.0.1", "http://127.0.0.1"},
        {full, "https://cdn.example.test/files", "https://cdn.example.test/files"},
        {parts, "ftp://fetch:s3cret!@downloads.example.test:2121/pub/setup",
         "ftp://fetch:******@downloads.example.test:2121/pub/setup"},
        {userOnly, "http://anon@h", "http://anon@h"},
    };
    for (const Row& row : rows) {
        const DownloadAddress address = LocationAddress(row.location);
        EXPECT_EQ(row.url, address.url);
        EXPECT_EQ(row.shown, address.shown);
    }
}

TEST(DownloadAddressTest, PasswordsInCompleteAddressesAreMasked) {
    EXPECT_EQ("http://u:******@h/p@q", MaskUrlPassword("http://u:pw@h/p@q"));
    EXPECT_EQ("http://u@h/a:b", MaskUrlPassword("http://u@h/a:b"));
    EXPECT_EQ("http://h:8080/x", MaskUrlPassword("http://h:8080/x"));
    EXPECT_EQ("no address", MaskUrlPassword("no address"));
}

TEST(DownloadAddressTest, AddressesToTryForAnArchive) {
    DownloadLocation share = Site("\\\\server\\share");
    share.protocol = kProtocolUnc;
    DownloadLocation secured = Site("b.test", "[PACKAGE_NAME]");
    secured.user = "u";
    secured.password = "topsecret";
    const std::vector<DownloadLocation> sites = {Site("a.test", "x"), share, secured};

    std::vector<DownloadAddress> addresses = DownloadAddresses(Record(), "r.msi", sites);
    ASSERT_EQ(2u, addresses.size());  // the share is no download site
    EXPECT_EQ("http://a.test/x/Runtime48.exe", addresses[0].url);
    EXPECT_EQ("http://u:topsecret@b.test/Runtime 4.8/Runtime48.exe", addresses[1].url);
    EXPECT_EQ("http://u:******@b.test/Runtime 4.8/Runtime48.exe", addresses[1].shown);

    addresses = DownloadAddresses(Record("/redist\\[PACKAGE_FILE]"), "r.msi", sites);
    ASSERT_EQ(2u, addresses.size());
    EXPECT_EQ("http://a.test/x/redist/r.msi", addresses[0].url);

    addresses = DownloadAddresses(Record("http://own.test/[PACKAGE_ARCHIVE]"), "r.msi", sites);
    ASSERT_EQ(1u, addresses.size());
    EXPECT_EQ("http://own.test/Runtime48.exe", addresses[0].url);

    EXPECT_TRUE(DownloadAddresses(Record(), "r.msi", {share}).empty());
}

TEST(DownloadTextsTest, ProgressTextInTheUnitOfTheTotal) {
    const std::uint64_t kB = 1024, MB = kB * kB, GB = MB * kB;
    struct Row {
        std::uint64_t done, total;
        const char* text;
    } const rows[] = {
        {0, 0, "0%  (0.0 of 0.0 KB"},
        {512, 2048, "25%  (0.5 of 2.0 KB"},
        {MB / 2, 4 * MB, "12%  (0.5 of 4.0 MB"},
        {3 * GB, 3 * GB, "100%  (3.0 of 3.0 GB"},
        {5 * MB, 0, "0%  (5.0 of 0.0 MB"},  // no total known: the unit of what is done
        {5 * kB, kB, "100%  (5.0 of 1.0 KB"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(std::string("Downloading 'Runtime' from Tarvex website:  ") + row.text +
                      " transferred)",
                  DownloadProgressText("Runtime", row.done, row.total));
    }
    EXPECT_DOUBLE_EQ(50.0, DownloadPercent(1, 2));
}

TEST(DownloadTextsTest, SizesInTheListOfMissingArchives) {
    EXPECT_EQ("70.0 MB", ArchiveSizeText("73400320"));
    EXPECT_EQ("0.0 MB", ArchiveSizeText("0"));
    EXPECT_EQ("about 70 MB", ArchiveSizeText("about 70 MB"));
    EXPECT_EQ("", ArchiveSizeText(""));
    EXPECT_EQ("Runtime 4.8 (Runtime48.exe, 70.0 MB)", ArchiveListEntry(Record()));
}

// A transfer that plays a result per call and may leave a partial file behind.
class FakeTransfer : public DownloadTransfer {
  public:
    explicit FakeTransfer(FakeMachine& machine) : machine_(machine) {}
    struct Call {
        std::string url, target, name;
        bool showProgress;
        bool targetExisted;
    };
    long CreateFolder(const std::string& folder) override {
        created.push_back(folder);
        if (folderFailure == 0)
            machine_.AddFolder(folder);
        return folderFailure;
    }
    TransferResult Fetch(const std::string& url, const std::string& target, const std::string& name,
                         bool showProgress) override {
        calls.push_back({url, target, name, showProgress, machine_.FileExists(target)});
        TransferResult result;
        if (!results.empty()) {
            result = results.front();
            results.erase(results.begin());
        } else {
            result.status = TransferStatus::kComplete;
        }
        machine_.SetFileContent(target,
                                result.status == TransferStatus::kComplete ? "whole" : "part");
        return result;
    }
    std::vector<TransferResult> results;
    std::vector<Call> calls;
    std::vector<std::string> created;
    long folderFailure = 0;

  private:
    FakeMachine& machine_;
};

class DownloadBench {
  public:
    DownloadBench() : transfer(machine), download(archives, sites, machine, transfer, log.File()) {
        machine.AddFolder("C:\\Temp");
    }
    DownloadOutcome Run(const std::string& archive = "runtime48.EXE") {
        return download.Download(archive, "runtime.msi", "C:\\Temp", true);
    }

    std::vector<PrerequisiteArchive> archives{Record()};
    std::vector<DownloadLocation> sites{Site("127.0.0.1:8080", "one"), Site("mirror.test")};
    FakeMachine machine;
    MemoryLog log;
    FakeTransfer transfer;
    PrerequisiteDownload download;
};

TEST(PrerequisiteDownloadTest, ArchiveWithoutARecordIsNeverRequested) {
    DownloadBench bench;
    const DownloadOutcome outcome = bench.Run("Other.exe");
    EXPECT_FALSE(outcome.ok);
    const std::string error =
        "Archive 'Other.exe' not found in prerequisites info list (see <Prerequisites> entry "
        "in standard.xml file)";
    EXPECT_EQ(error, outcome.error);
    EXPECT_EQ(error + "\nSee log file for details.", outcome.userError);
    EXPECT_TRUE(bench.transfer.calls.empty());
    EXPECT_TRUE(bench.log.Contains("[ERROR] " + error));
}

TEST(PrerequisiteDownloadTest, CompleteDownloadIntoTheFolder) {
    DownloadBench bench;
    bench.machine.SetFileContent("C:\\Temp\\Runtime48.exe", "old");
    const DownloadOutcome outcome = bench.Run();
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ("C:\\Temp\\Runtime48.exe", outcome.target);
    ASSERT_EQ(1u, bench.transfer.calls.size());
    const FakeTransfer::Call& call = bench.transfer.calls[0];
    EXPECT_EQ("http://127.0.0.1:8080/one/Runtime48.exe", call.url);
    EXPECT_EQ("Runtime 4.8", call.name);
    EXPECT_FALSE(call.targetExisted);  // the old copy went first
    EXPECT_TRUE(bench.transfer.created.empty());
    EXPECT_TRUE(bench.log.Contains(
        "    Download  : Download 'http://127.0.0.1:8080/one/Runtime48.exe' to "
        "'C:\\Temp\\Runtime48.exe'\n    Download  : Package download complete\n"));
}

TEST(PrerequisiteDownloadTest, MissingFolderIsCreatedOrTheDownloadFails) {
    DownloadBench bench;
    const std::string folder = "C:\\Temp\\New\\Deep";
    EXPECT_TRUE(bench.download.Download("Runtime48.exe", "", folder, false).ok);
    EXPECT_EQ(std::vector<std::string>{folder}, bench.transfer.created);
    EXPECT_FALSE(bench.transfer.calls[0].showProgress);

    bench.transfer.folderFailure = 5;
    const DownloadOutcome outcome = bench.download.Download("Runtime48.exe", "", "D:\\X", true);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(0u, outcome.error.find("Cannot create folder 'D:\\X': error code 5 ("));
    EXPECT_EQ(1u, bench.transfer.calls.size());
}

TEST(PrerequisiteDownloadTest, CancelDeletesThePartialFileAndStops) {
    DownloadBench bench;
    bench.transfer.results = {{TransferStatus::kCanceled, ""}};
    const DownloadOutcome outcome = bench.Run();
    EXPECT_FALSE(outcome.ok);
    EXPECT_TRUE(outcome.canceled);
    EXPECT_EQ("Download canceled", outcome.error);
    EXPECT_FALSE(bench.machine.FileExists("C:\\Temp\\Runtime48.exe"));
    EXPECT_EQ(1u, bench.transfer.calls.size());  // the second site is not tried
    EXPECT_TRUE(bench.log.Contains("    Download  : Download canceled by the user\n"));
}

TEST(PrerequisiteDownloadTest, FailuresTryTheNextSiteAndLeaveNoPartialFile) {
    DownloadBench bench;
    bench.transfer.results = {{TransferStatus::kNotFound, ""}, {TransferStatus::kFailed, ""}};
    DownloadOutcome outcome = bench.Run();
    EXPECT_FALSE(outcome.ok);
    ASSERT_EQ(2u, bench.transfer.calls.size());
    EXPECT_EQ("http://mirror.test/Runtime48.exe", bench.transfer.calls[1].url);
    EXPECT_TRUE(bench.log.Contains(
        "    Download  : Error finding http://127.0.0.1:8080/one/Runtime48.exe\n"));
    EXPECT_EQ("Error downloading package 'Runtime 4.8'", outcome.error);
    EXPECT_FALSE(bench.machine.FileExists("C:\\Temp\\Runtime48.exe"));

    bench.transfer.results = {{TransferStatus::kFailed, "The server said no"},
                              {TransferStatus::kComplete, ""}};
    outcome = bench.Run();
    EXPECT_TRUE(outcome.ok);
    EXPECT_EQ("whole", bench.machine.Content("C:\\Temp\\Runtime48.exe"));
    EXPECT_TRUE(bench.log.Contains("    Download  : The server said no\n"));
}

TEST(PrerequisiteDownloadTest, PasswordOfASiteNeverReachesTheLog) {
    DownloadBench bench;
    bench.sites[0].user = "user";
    bench.sites[0].password = "Pa55word-x";
    bench.transfer.results = {{TransferStatus::kNotFound, ""}, {TransferStatus::kNotFound, ""}};
    const DownloadOutcome outcome = bench.Run();
    EXPECT_EQ("http://user:Pa55word-x@127.0.0.1:8080/one/Runtime48.exe",
              bench.transfer.calls[0].url);
    EXPECT_TRUE(bench.log.Contains("http://user:******@127.0.0.1:8080"));
    EXPECT_FALSE(bench.log.Contains("Pa55word"));
    EXPECT_EQ(std::string::npos, outcome.error.find("Pa55word"));
}

TEST(ArchiveChoiceTest, ChecksOfTheChosenArchive) {
    FakeMachine machine;
    machine.AddFile("C:\\Dl\\Runtime48.exe");
    machine.AddFile("C:\\Dl\\Other.exe");
    machine.AddFile("C:\\Dl\\Broken\\Runtime48.exe");
    const ArchiveResolvable resolvable = [](const std::string& path) {
        return path.find("Broken") == std::string::npos;
    };
    struct Row {
        const char* chosen;
        const char* message;  // empty: accepted
        const char* path;
    } const rows[] = {
        {"", "No package file provided!", ""},
        {"  \"\" ", "No package file provided!", ""},
        {"C:\\Dl\\Other.exe",
         "Package archive name is not correct!\r\nPlease choose archive 'Runtime48.exe'!", ""},
        {"C:\\Elsewhere\\runtime48.exe",
         "Package archive 'C:\\Elsewhere\\runtime48.exe' not found!", ""},
        {"C:\\Dl\\Broken\\Runtime48.exe", "Package archive cannot be resolved!", ""},
        {"\"C:\\Dl\\RUNTIME48.EXE\"", "", "C:\\Dl\\RUNTIME48.EXE"},
        {"C:\\Dl\\", "", "C:\\Dl\\Runtime48.exe"},  // a folder stands for the archive in it
    };
    for (const Row& row : rows) {
        const ArchiveChoice choice =
            CheckArchiveChoice(machine, row.chosen, "Runtime48.exe", resolvable);
        EXPECT_EQ(row.message, choice.message) << row.chosen;
        EXPECT_EQ(*row.message == '\0', choice.ok) << row.chosen;
        EXPECT_EQ(row.path, choice.archivePath) << row.chosen;
    }
    EXPECT_EQ(
        "C:\\Dl",
        CheckArchiveChoice(machine, "C:\\Dl\\Runtime48.exe", "Runtime48.exe", nullptr).folder);
}

// A dialog whose user types the texts of a script, then downloads or cancels.
class ScriptedDialog : public PrerequisiteDialog {
  public:
    DialogAnswer Ask(const DialogRequest& request, PrerequisiteChoices& choices) override {
        requests.push_back(request);
        for (const std::string& text : typed) {
            const ArchiveChoice choice = choices.Check(text);
            messages.push_back(choice.message);
            if (choice.ok)
                return {true, choice.archivePath, choice.folder, false, ""};
        }
        if (download) {
            const DownloadOutcome outcome = choices.Download();
            if (outcome.ok)
                return {true, outcome.target, "C:\\Temp", true, ""};
        }
        return {false, "", "", false, "Setup canceled by the user"};
    }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    std::vector<std::string> typed;
    std::vector<std::string> errors;
    bool download = false;
    std::vector<DialogRequest> requests;
    std::vector<std::string> messages;
};

class FetcherBench : public DownloadBench {
  public:
    FetcherBench() : fetcher(download, dialog, machine, log.File(), nullptr) {}
    FetchResult Fetch(bool autoDownload, bool quiet, bool showDialog = true) {
        FetchRequest request;
        request.fileName = "runtime.msi";
        request.archiveName = "Runtime48.exe";
        request.folder = "C:\\Temp";
        request.autoDownload = autoDownload;
        request.quiet = quiet;
        request.showDialog = showDialog;
        return fetcher.Fetch(request);
    }
    ScriptedDialog dialog;
    DownloadFetcher fetcher;
};

TEST(DownloadFetcherTest, AutomaticDownloadAsksNothing) {
    FetcherBench bench;
    const FetchResult result = bench.Fetch(true, false);
    EXPECT_TRUE(result.found);
    EXPECT_EQ("C:\\Temp\\Runtime48.exe", result.archivePath);
    EXPECT_EQ("C:\\Temp", result.chosenFolder);
    EXPECT_TRUE(result.autoDownload);
    EXPECT_TRUE(bench.dialog.requests.empty());
    EXPECT_TRUE(bench.dialog.errors.empty());
    EXPECT_TRUE(bench.transfer.calls[0].showProgress);
}

TEST(DownloadFetcherTest, QuietModeShowsNoWindowAtAll) {
    FetcherBench bench;
    FetchResult result = bench.Fetch(false, true);
    EXPECT_FALSE(result.found);
    EXPECT_NE(std::string::npos, result.error.find("quiet mode"));
    EXPECT_TRUE(bench.transfer.calls.empty());

    bench.transfer.results = {{TransferStatus::kNotFound, ""}, {TransferStatus::kNotFound, ""}};
    result = bench.Fetch(true, true);
    EXPECT_FALSE(result.found);
    EXPECT_EQ("Error finding http://mirror.test/Runtime48.exe", result.error);
    EXPECT_FALSE(bench.transfer.calls[0].showProgress);
    EXPECT_TRUE(bench.dialog.requests.empty());
    EXPECT_TRUE(bench.dialog.errors.empty());
    EXPECT_TRUE(
        bench.log.Contains("    Download  : Could not download prerequisite -> Error finding "
                           "http://mirror.test/Runtime48.exe\n"));

    result = bench.Fetch(false, false, false);  // the dialog is turned off
    EXPECT_FALSE(result.found);
    EXPECT_TRUE(bench.dialog.requests.empty());
}

TEST(DownloadFetcherTest, FailedAutomaticDownloadIsShownThenTheUserIsAsked) {
    FetcherBench bench;
    bench.transfer.results = {{TransferStatus::kFailed, ""}, {TransferStatus::kFailed, ""}};
    bench.dialog.typed = {"C:\\Dl\\Wrong.exe", "C:\\Dl\\Runtime48.exe"};
    bench.machine.AddFile("C:\\Dl\\Wrong.exe");
    bench.machine.AddFile("C:\\Dl\\Runtime48.exe");
    const FetchResult result = bench.Fetch(true, false);
    ASSERT_EQ(1u, bench.dialog.errors.size());
    EXPECT_EQ(
        "    Download  : Could not download prerequisite -> Error downloading package 'Runtime "
        "4.8'",
        bench.dialog.errors[0]);
    ASSERT_EQ(1u, bench.dialog.requests.size());
    EXPECT_EQ("Runtime 4.8 (Runtime48.exe, 70.0 MB)", bench.dialog.requests[0].listEntry);
    EXPECT_EQ("Package archive name is not correct!\r\nPlease choose archive 'Runtime48.exe'!",
              bench.dialog.messages[0]);
    EXPECT_TRUE(result.found);
    EXPECT_EQ("C:\\Dl\\Runtime48.exe", result.archivePath);
    EXPECT_EQ("C:\\Dl", result.chosenFolder);
    EXPECT_FALSE(result.autoDownload);
}

TEST(DownloadFetcherTest, DownloadChosenInTheDialogOrSetupCanceled) {
    FetcherBench bench;
    bench.dialog.download = true;
    FetchResult result = bench.Fetch(false, false);
    EXPECT_TRUE(result.found);
    EXPECT_TRUE(result.autoDownload);  // the user's choice holds for the rest of the run
    EXPECT_EQ("C:\\Temp\\Runtime48.exe", result.archivePath);

    bench.dialog.download = false;
    result = bench.Fetch(false, false);
    EXPECT_FALSE(result.found);
    EXPECT_EQ("Setup canceled by the user", result.error);
}

}  // namespace
