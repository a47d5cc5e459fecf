/*
 * Checks MemoryZip from two sides: archives made by build() are read back through its own
 * extract(), and also through libzip directly, so a mistake shared by writer and reader would
 * still show. The data rows run from empty content to several megabytes. The remaining tests ask
 * for a name that is not there, hand over plain text and half an archive, or alter a size inside a
 * finished archive, and expect an empty optional instead of partial data.
 */
#include "customs/memory_zip.h"

#include <QTest>

#include <zip.h>

#include <random>

using namespace tramidoc;

namespace {

// What an independent reading of the archive says about one entry.
struct EntryFacts {
    // Stays false both when the archive does not open and when it lacks the name, so check it
    // before the other fields.
    bool found = false;
    zip_uint16_t method = 0;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    time_t mtime = 0;
    int entries = 0;
};

EntryFacts facts(const QByteArray& zip, const QString& name)
{
    EntryFacts result;
    zip_error_t error;
    zip_error_init(&error);
    // The source borrows the bytes of zip (the 0 tells libzip not to free them), so zip has to
    // outlive the archive; both uses end before this function returns.
    zip_source_t* source =
        zip_source_buffer_create(zip.constData(), static_cast<zip_uint64_t>(zip.size()), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        // libzip takes over the source only when the open succeeds. After a failure it still
        // belongs to this function; after a success zip_discard releases it.
        zip_source_free(source);
        return result;
    }
    result.entries = static_cast<int>(zip_get_num_entries(archive, 0));
    const zip_int64_t index = zip_name_locate(archive, name.toUtf8().constData(), 0);
    zip_stat_t stat;
    if (index >= 0 && zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &stat) == 0) {
        result.found = true;
        result.method = stat.comp_method;
        result.mtime = stat.mtime;
        zip_file_get_external_attributes(archive, static_cast<zip_uint64_t>(index), 0,
                                         &result.system, &result.attributes);
    }
    zip_discard(archive);
    return result;
}

QByteArray noise(qsizetype size)
{
    // The fixed seed gives the same bytes on each run. Random bytes hardly compress, so the packed
    // entry stays about as large as its content.
    std::mt19937 generator(7);
    QByteArray bytes(size, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(generator() & 0xFF);
    }
    return bytes;
}

} // namespace

class TestMemoryZip : public QObject {
    Q_OBJECT

private slots:
    void entriesComeBackIntact_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("signed document")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                          "<DAE-RADE>Descripci\xf3n</DAE-RADE>\r\n");
        QTest::newRow("empty") << QByteArray();
        // Larger than one read of the buffer source.
        QTest::newRow("three megabytes of noise") << noise(3 * 1024 * 1024);
    }

    void entriesComeBackIntact()
    {
        QFETCH(QByteArray, content);
        // ZIP keeps DOS times in steps of two seconds: 42 is stored as 21 and comes back whole,
        // while 43 could not.
        const QDateTime moment(QDate(2026, 12, 14), QTime(10, 30, 42));
        MemoryZip zip;
        zip.add(QStringLiteral("IMAGEN.xml"), content);
        const QByteArray archive = zip.build(moment);

        QCOMPARE(MemoryZip::extract(archive, QStringLiteral("IMAGEN.xml")),
                 std::optional<QByteArray>(content));
        const EntryFacts entry = facts(archive, QStringLiteral("IMAGEN.xml"));
        QVERIFY(entry.found);
        QCOMPARE(entry.entries, 1);
        QCOMPARE(entry.system, zip_uint8_t{ZIP_OPSYS_DOS});
        QCOMPARE(entry.attributes, zip_uint32_t{0x20});
        if (!content.isEmpty()) {
            QCOMPARE(entry.method, zip_uint16_t{ZIP_CM_DEFLATE});
        }
        QCOMPARE(QDateTime::fromSecsSinceEpoch(entry.mtime), moment);
    }

    void severalEntriesAndMissingOnes()
    {
        MemoryZip zip;
        zip.add(QStringLiteral("A.xml"), QByteArray("uno"));
        zip.add(QStringLiteral("B.xml"), QByteArray("dos"));
        const QByteArray archive = zip.build(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 6)));
        QCOMPARE(MemoryZip::extract(archive, QStringLiteral("B.xml")),
                 std::optional<QByteArray>(QByteArray("dos")));
        QCOMPARE(MemoryZip::extract(archive, QStringLiteral("C.xml")), std::nullopt);
        QCOMPARE(MemoryZip::extract(QByteArray("no es un zip"), QStringLiteral("A.xml")),
                 std::nullopt);
        // The directory of a ZIP lies at its end, so the first half has none.
        QCOMPARE(MemoryZip::extract(archive.left(archive.size() / 2), QStringLiteral("A.xml")),
                 std::nullopt);
    }

    // A damaged archive's directory may claim gigabytes for a few bytes: it is refused, and
    // nothing that size is ever allocated (the sanitizers refuse such an allocation).
    void declaredSizeIsNotTrusted_data()
    {
        QTest::addColumn<quint32>("declared");
        QTest::newRow("four gigabytes") << quint32{0xFEFFFFFCU};
        // The content "uno" has three bytes, so 4 and 2 miss the true size by one either way.
        QTest::newRow("one byte more") << quint32{4};
        QTest::newRow("one byte less") << quint32{2};
    }

    void declaredSizeIsNotTrusted()
    {
        QFETCH(quint32, declared);
        MemoryZip zip;
        zip.add(QStringLiteral("A.xml"), QByteArray("uno"));
        QByteArray archive = zip.build(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 6)));
        const qsizetype central = archive.indexOf(QByteArray("PK\x01\x02", 4));
        QVERIFY(central > 0);
        // The uncompressed size of the central directory's entry, little-endian.
        for (int i = 0; i < 4; ++i) {
            // For 0xFEFFFFFC the first byte written is 0xFC and the last 0xFE.
            archive[central + 24 + i] = static_cast<char>((declared >> (8 * i)) & 0xFFU);
        }
        QCOMPARE(MemoryZip::extract(archive, QStringLiteral("A.xml")), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestMemoryZip)
#include "test_memory_zip.moc"
