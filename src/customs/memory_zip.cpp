/*
 * Packs named byte arrays into a ZIP archive held in memory, and reads one entry back out of such
 * bytes, both through libzip. Entries collect in `entries_` until `build` writes them into a
 * growable buffer source, closes the archive and copies the buffer out; the object itself is not
 * changed, so it can be built again. `extract` is static and shares none of that state. Writing
 * problems are raised as `Error`, while reading problems end as nullopt.
 */
#include "customs/memory_zip.h"

#include "common/error.h"

#include <zip.h>

#include <cstdio>

namespace tramidoc {

namespace {

constexpr zip_uint32_t kDosArchive = 0x20;

QString zipReason(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

[[noreturn]] void fail(const QString& reason)
{
    throw Error(QStringLiteral("No se pudo armar el archivo ZIP: ") + reason);
}

// The whole content of a buffer source after the archive was closed into it.
QByteArray readSource(zip_source_t* source)
{
    if (zip_source_open(source) < 0) {
        fail(zipReason(zip_source_error(source)));
    }
    QByteArray bytes;
    char chunk[65536];
    zip_int64_t got = 0;
    // Zero means the end and a negative count an error, so 150000 bytes take at least three reads
    // and a last one that gives 0.
    while ((got = zip_source_read(source, chunk, sizeof chunk)) > 0) {
        bytes.append(chunk, static_cast<qsizetype>(got));
    }
    const bool failed = got < 0;
    zip_source_close(source);
    if (failed) {
        fail(zipReason(zip_source_error(source)));
    }
    return bytes;
}

} // namespace

void MemoryZip::add(const QString& entryName, const QByteArray& content)
{
    entries_.emplace_back(entryName, content);
}

QByteArray MemoryZip::build(const QDateTime& moment) const
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (source == nullptr) {
        // The text belongs to the error object, so it is copied before the object is released.
        const QString reason = zipReason(&error);
        zip_error_fini(&error);
        fail(reason);
    }
    zip_t* archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        const QString reason = zipReason(&error);
        zip_error_fini(&error);
        // A failed open does not take the source over, so it is still ours to free.
        zip_source_free(source);
        fail(reason);
    }
    zip_error_fini(&error);
    // zip_close frees the source it writes into unless we keep a reference of our own.
    zip_source_keep(source);

    const auto stamp = static_cast<time_t>(moment.toSecsSinceEpoch());
    for (const auto& [name, content] : entries_) {
        // The entries' bytes stay in `entries_` until zip_close has read them.
        zip_source_t* data = zip_source_buffer(archive, content.constData(),
                                               static_cast<zip_uint64_t>(content.size()), 0);
        // A name added twice ends as one entry: the overwrite flag puts the later content in the
        // earlier one's place. A null `data` takes the same failure path as a refused entry.
        const zip_int64_t index = data == nullptr
                                      ? -1
                                      : zip_file_add(archive, name.toUtf8().constData(), data,
                                                     ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS);
        if (index < 0) {
            zip_source_free(data);
            const QString reason = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            zip_source_free(source);
            fail(reason);
        }
        const auto entry = static_cast<zip_uint64_t>(index);
        zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, 0);
        zip_file_set_mtime(archive, entry, stamp, 0);
        zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_DOS, kDosArchive);
    }
    // Deflating and writing happen here, so an entry's trouble may show up only now. After a
    // failed close the archive still exists and has to be discarded.
    if (zip_close(archive) < 0) {
        const QString reason = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        zip_source_free(source);
        fail(reason);
    }
    QByteArray bytes;
    try {
        bytes = readSource(source);
    } catch (...) {
        zip_source_free(source);
        throw;
    }
    zip_source_free(source);
    return bytes;
}

std::optional<QByteArray> MemoryZip::extract(const QByteArray& zip, const QString& entryName)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(zip.constData(), static_cast<zip_uint64_t>(zip.size()), 0, &error);
    // The archive takes the source over once it opens, which is why later only the archive is
    // discarded. The source reads straight from `zip`, without a copy.
    zip_t* archive = source == nullptr ? nullptr : zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        zip_source_free(source);
        return std::nullopt;
    }
    std::optional<QByteArray> content;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat(archive, entryName.toUtf8().constData(), 0, &stat) == 0 &&
        (stat.valid & ZIP_STAT_SIZE) != 0) {
        if (zip_file_t* file = zip_fopen(archive, entryName.toUtf8().constData(), 0)) {
            // The size an entry declares is not trusted for memory: a few bytes may claim
            // gigabytes, so what is kept grows only with what is really inflated.
            QByteArray bytes;
            char chunk[65536];
            zip_int64_t got = 0;
            while ((got = zip_fread(file, chunk, sizeof chunk)) > 0 &&
                   static_cast<zip_uint64_t>(bytes.size()) + static_cast<zip_uint64_t>(got) <=
                       stat.size) {
                bytes.append(chunk, static_cast<qsizetype>(got));
            }
            // Both conditions are needed: a declared 10 bytes that inflate to 8 end with `got` 0
            // but the wrong size, and a read of 12 leaves the loop with `got` above 0. Either
            // gives nullopt, while an entry of 0 bytes gives an empty array.
            if (got == 0 && static_cast<zip_uint64_t>(bytes.size()) == stat.size) {
                content = std::move(bytes);
            }
            zip_fclose(file);
        }
    }
    zip_discard(archive);
    return content;
}

} // namespace tramidoc
