#include "csv/CsvReader.h"

#include "csv/CsvRows.h"
#include "csv/LineEnds.h"
#include "csv/ParseAhead.h"
#include "csv/WellFormedRow.h"

#include <csv.h>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace tessarind::csv {

namespace {

// From this size on (about a thousand rows) the parse runs ahead on a thread of its own: the
// thread costs far less than the overlap saves.
constexpr std::size_t kParseAheadBytes = 128 * 1024;

// Blanks belong to the field: a password may begin or end with one.
int noSpaces(unsigned char /*character*/) {
    return 0;
}

class Reader {
public:
    Reader(RowBatch& first, const RowEnded& rowEnded, int firstLine, RowScan scan)
        : batch_(&first), rowEnded_(rowEnded), scan_(scan), firstLine_(firstLine),
          rowLine_(firstLine) {
        ok_ = csv_init(&parser_, CSV_STRICT | CSV_STRICT_FINI) == 0;
        csv_set_space_func(&parser_, noSpaces);
        // The parser's state between rows: a line that begins in it begins a row.
        betweenRows_ = parser_.pstate;
    }
    ~Reader() { csv_free(&parser_); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    CsvRead read(std::string_view text) {
        if (!ok_)
            return {CsvError::OutOfMemory, 1};
        // Fed a line at a time, so that the line a row begins on is known: a row can only
        // end at a line end, which is always the last byte given.
        int line = firstLine_ - 1;
        LineEnds lineEnds(text);
        for (std::size_t begin = 0; begin < text.size();) {
            const std::size_t end = lineEnds.after(begin);
            ++line;
            if (parser_.pstate == betweenRows_) {
                rowLine_ = line;
                if (scan_ == RowScan::WellFormedFirst && tookWellFormedRow(text, begin, end)) {
                    if (batch_ == nullptr)
                        return stop();
                    begin = end;
                    continue;
                }
                if (batch_ == nullptr)
                    return stop();
            }
            const std::size_t length = end - begin;
            const std::size_t taken =
                csv_parse(&parser_, text.data() + begin, length, fieldEnded, rowEnded, this);
            if (batch_ == nullptr)
                return stop();
            growBufferGeometrically();
            if (taken != length)
                return {csv_error(&parser_) == CSV_EPARSE ? CsvError::MisplacedQuote
                                                          : CsvError::OutOfMemory,
                        line};
            begin = end;
        }
        // In strict mode the end of the text fails only inside a quoted field.
        if (csv_fini(&parser_, fieldEnded, rowEnded, this) != 0)
            return {csv_error(&parser_) == CSV_EPARSE ? CsvError::UnclosedQuote
                                                      : CsvError::OutOfMemory,
                    rowLine_};
        if (batch_ == nullptr)
            return stop();
        return {};
    }

private:
    // The parser grows its field buffer by a fixed block whenever it is full: a field of
    // millions of line breaks would be copied over again at every block. A block as large as
    // the buffer makes each growth double it.
    void growBufferGeometrically() {
        const std::size_t size = csv_get_buffer_size(&parser_);
        if (size > parser_.blk_size)
            csv_set_blk_size(&parser_, size);
    }

    // Most rows of most files are one line of plain or simply quoted fields: those are taken
    // here, far faster than the parser goes byte by byte. Only a line with its line end is:
    // the parser decides how the text ends.
    bool tookWellFormedRow(std::string_view text, std::size_t begin, std::size_t end) {
        std::size_t length = end - begin;
        if (length == 0 || (text[end - 1] != '\n' && text[end - 1] != '\r'))
            return false;
        --length;
        if (text[end - 1] == '\n' && length > 0 && text[begin + length - 1] == '\r')
            --length;
        bool taken = false;
        guarded([&] {
            taken = takeWellFormedRow(text.substr(begin, length), rowLine_, *batch_);
            if (taken)
                batch_ = rowEnded_(*batch_);
        });
        return taken;
    }

    // Why the reading stopped, once the parser has returned: an exception is thrown on from
    // here, never through the parser's C frames.
    CsvRead stop() const {
        if (failure_)
            std::rethrow_exception(failure_);
        return {outOfMemory_ ? CsvError::OutOfMemory : CsvError::Stopped, rowLine_};
    }

    // Every exception of a callback is caught here; the parser goes on to the end of the
    // bytes it was given, with the callbacks doing nothing more.
    template <typename Work> void guarded(Work&& work) {
        if (batch_ == nullptr)
            return;
        try {
            work();
        } catch (const std::bad_alloc&) {
            outOfMemory_ = true;
            batch_ = nullptr;
        } catch (...) {
            failure_ = std::current_exception();
            batch_ = nullptr;
        }
    }

    // The fields go straight into the batch, after the rows before them.
    static void fieldEnded(void* data, std::size_t length, void* self) {
        auto& reader = *static_cast<Reader*>(self);
        reader.guarded([&] {
            RowBatch& batch = *reader.batch_;
            if (length > 0)
                batch.bytes.append(static_cast<const char*>(data), length);
            batch.fieldEnds.push_back(batch.bytes.size());
            ++reader.rowFields_;
        });
    }

    static void rowEnded(int /*terminator*/, void* self) {
        auto& reader = *static_cast<Reader*>(self);
        reader.guarded([&] {
            reader.batch_->rows.push_back({reader.rowLine_, reader.rowFields_});
            reader.rowFields_ = 0;
            reader.batch_ = reader.rowEnded_(*reader.batch_);
        });
    }

    RowBatch* batch_;
    const RowEnded& rowEnded_;
    RowScan scan_;
    csv_parser parser_{};
    bool ok_ = false;
    int betweenRows_ = 0;
    int firstLine_;
    int rowLine_;
    std::size_t rowFields_ = 0;
    bool outOfMemory_ = false;
    std::exception_ptr failure_;
};

} // namespace

CsvRead parseRows(std::string_view text, RowBatch& first, const RowEnded& rowEnded, int firstLine,
                  RowScan scan) {
    Reader reader(first, rowEnded, firstLine, scan);
    return reader.read(text);
}

CsvRead readCsv(std::string_view text, const CsvRowHandler& onRow) {
    // A large file is parsed on a thread of its own while the caller works with its rows.
    if (text.size() >= kParseAheadBytes)
        return parseAhead(text, onRow);
    return readCsvHere(text, 1, onRow);
}

CsvRead readCsvHere(std::string_view text, int firstLine, const CsvRowHandler& onRow) {
    // Each row is handed on as it ends, in one batch that every row reuses.
    RowBatch batch;
    std::vector<std::string_view> fields;
    int line = 0;
    return parseRows(
        text, batch,
        [&](RowBatch& filled) -> RowBatch* {
            const bool goOn = filled.handOn(onRow, fields, line);
            filled.clear();
            return goOn ? &filled : nullptr;
        },
        firstLine);
}

} // namespace tessarind::csv
