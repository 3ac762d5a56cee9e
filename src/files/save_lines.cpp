#include "files/line_file.h"

#include "toolkit/failure.h"
#include "toolkit/line_list.h"

#include <QFile>
#include <QSaveFile>

namespace {

constexpr std::size_t ChunkSize = 64 * 1024;

void writeChunk(QSaveFile& file, const std::string& fileName, const std::string& chunk) {
    if (file.write(chunk.data(), static_cast<qint64>(chunk.size())) != static_cast<qint64>(chunk.size()))
        throw FileWriteFailure(fileName, file.errorString().toStdString());
}

} // namespace

// QSaveFile writes a temporary file beside the target and renames it over the target on commit; when
// anything fails before that, its destructor removes the temporary file and the target stays as it was.
void SaveLines(const std::string& fileName, const LineList& rows) {
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(fileName)));
    if (!file.open(QIODevice::WriteOnly))
        throw FileCreateFailure(fileName, file.errorString().toStdString());
    std::string chunk;
    chunk.reserve(ChunkSize * 2);
    for (int i = 0; i < rows.Count(); ++i) {
        chunk += rows.Row(i);
        chunk += "\r\n";
        if (chunk.size() >= ChunkSize) {
            writeChunk(file, fileName, chunk);
            chunk.clear();
        }
    }
    writeChunk(file, fileName, chunk);
    if (!file.commit())
        throw FileWriteFailure(fileName, file.errorString().toStdString());
}
