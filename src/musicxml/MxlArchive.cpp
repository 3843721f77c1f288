/*
 * Unpacks the root score of an .mxl archive held in memory, through libzip. extractMxlRoot opens
 * the bytes as a read-only archive checked for consistency. It takes the file
 * META-INF/container.xml names, else the first entry at the archive's top whose name ends in .xml
 * or .musicxml, case ignored. readEntry does every read and stops at kMaxScoreBytes, both by the
 * size the archive states and by the bytes actually unpacked. Each failure comes back as a
 * MusicXmlText whose error is a sentence for the player.
 */
#include "MusicXmlSource.h"

#include "XmlCheck.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

// The .mxl archives, through libzip: the desktop and the tools. The browser edition unpacks them in
// the page and hands the core the score itself.

namespace brv {
namespace {

// Compares the last end.size() characters one by one after tolower, so "Score.XML" matches ".xml";
// a text shorter than the ending never matches.
bool endsWithNoCase(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) return false;
    return std::equal(end.begin(), end.end(), text.end() - std::ptrdiff_t(end.size()),
                      [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); });
}

// --- Compressed MusicXML ---------------------------------------------------------------------

struct ZipCloser {
    // zip_discard closes without writing anything back, which fits an archive opened read-only;
    // the unique_ptr calls it on every return from extractMxlRoot.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ZipCloser>;

// The bytes of entry `index`, or an error: never more than kMaxScoreBytes.
MusicXmlText readEntry(zip_t* archive, zip_uint64_t index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0)
        return {{}, "This .mxl file is damaged: " + std::string(zip_strerror(archive)) + "."};
    const std::string name = stat.valid & ZIP_STAT_NAME ? stat.name : "?";
    // A stated size over the limit rejects the entry before anything is unpacked; the loop below
    // checks again because this size is only what the archive claims.
    if ((stat.valid & ZIP_STAT_SIZE) && stat.size > kMaxScoreBytes)
        return {{}, "The score " + name + " in this .mxl file is larger than 64 MB: it is not read."};
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) return {{}, "This .mxl file is damaged: " + std::string(zip_strerror(archive)) + "."};
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            const std::string why = zip_file_strerror(file);
            zip_fclose(file);
            return {{}, "This .mxl file is damaged: " + why + "."};
        }
        // zip_fread gives 0 at the end of the entry.
        if (n == 0) break;
        bytes.append(buffer, std::size_t(n));
        // The size an archive states may lie: what is unpacked is what counts.
        if (bytes.size() > kMaxScoreBytes) {
            zip_fclose(file);
            return {{}, "The score " + name + " in this .mxl file is larger than 64 MB: it is not read."};
        }
    }
    zip_fclose(file);
    return {std::move(bytes), {}};
}

// The root file named by META-INF/container.xml, if the archive has one that names a file.
std::optional<std::string> containerRoot(zip_t* archive) {
    // The container is found with case ignored, but the root it names is then looked up with case
    // kept (flags 0).
    const zip_int64_t index = zip_name_locate(archive, "META-INF/container.xml", ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;
    const MusicXmlText container = readEntry(archive, zip_uint64_t(index));
    // A damaged or oversized container is treated as absent, so the search of the archive's top
    // still runs.
    if (!container.ok()) return std::nullopt;
    std::string path = firstAttributeOf(container.text, "rootfile", "full-path");
    if (path.empty()) return std::nullopt;
    return path;
}

}  // namespace

MusicXmlText extractMxlRoot(std::string_view bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // Flag 0 leaves the buffer owned by `bytes`; the archive reads straight from it, so `bytes`
    // must outlive `archive`.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return {{}, "This .mxl file could not be read."};
    }
    Archive archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        // When the open fails, the source is still owned here and is freed by hand; once the open
        // succeeds, the archive owns it.
        zip_source_free(source);
        const std::string why = zip_error_strerror(&error);
        zip_error_fini(&error);
        return {{}, "This .mxl file is not a readable archive (" + why + "): nothing was read."};
    }
    zip_error_fini(&error);
    if (const std::optional<std::string> root = containerRoot(archive.get())) {
        const zip_int64_t index = zip_name_locate(archive.get(), root->c_str(), 0);
        // A container naming a file the archive lacks is an error; the search of the top is not
        // tried then.
        if (index < 0)
            return {{}, "This .mxl file names its score " + *root + ", but holds no such file: nothing was read."};
        return readEntry(archive.get(), zip_uint64_t(index));
    }
    const zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        const char* name = zip_get_name(archive.get(), zip_uint64_t(i), 0);
        if (!name) continue;
        const std::string_view entry = name;
        // An entry inside any folder, META-INF/ included, is skipped.
        if (entry.find('/') != std::string_view::npos) continue;  // only the top of the archive
        if (endsWithNoCase(entry, ".xml") || endsWithNoCase(entry, ".musicxml"))
            return readEntry(archive.get(), zip_uint64_t(i));
    }
    return {{}, "This .mxl file holds no MusicXML score: nothing was read."};
}

std::string zipLibraryVersion() { return zip_libzip_version(); }

}  // namespace brv
