#pragma once
// Where a prerequisite archive is downloaded from. An archive record of <Prerequisites>
// names its path on the download site (or a complete address of its own); the download
// locations of "settings.xml" name the sites. Both may hold the placeholders
// "[PACKAGE_NAME]", "[PACKAGE_FILE]", "[PACKAGE_PATH]" and "[PACKAGE_ARCHIVE]".

#include <string>
#include <vector>

struct DownloadLocation;
struct PrerequisiteArchive;

struct DownloadAddress {
    std::string url;    // what the transfer is given; may carry the location's credentials
    std::string shown;  // the same address for the log and the user, its password masked
};

// The record of archiveName (compared without regard to case), null when the list has none.
const PrerequisiteArchive* FindPrerequisiteArchive(const std::vector<PrerequisiteArchive>& list,
                                                   const std::string& archiveName);

// text with every placeholder replaced: the record's name, the installer file name, the
// record's path and its archive name. Replaced values are not searched again.
std::string ReplacePackagePlaceholders(const std::string& text, const PrerequisiteArchive& archive,
                                       const std::string& fileName);

// The address of a location: its complete URL, or "protocol://user:password@server:port/path"
// from its parts (protocol "http" when none is given; user, password, port and path only
// when given).
DownloadAddress LocationAddress(const DownloadLocation& location);

// url with the password of its "user:password@" part masked.
std::string MaskUrlPassword(const std::string& url);

// The addresses to try for an archive, in order: a record whose path is a complete address
// ("scheme://...") gives that address alone; otherwise each location that is not a network
// share gives its address, "/" and the record's path (the archive name when the record
// names no path). Placeholders are replaced in the whole address.
std::vector<DownloadAddress> DownloadAddresses(const PrerequisiteArchive& archive,
                                               const std::string& fileName,
                                               const std::vector<DownloadLocation>& locations);
