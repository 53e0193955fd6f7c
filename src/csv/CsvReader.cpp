#include "csv/CsvReader.h"

#include <csv.h>
#include <exception>
#include <new>
#include <string>
#include <vector>

namespace tessarind::csv {

namespace {

// The bytes of `text` from `begin` up to and including the next line end (LF, CRLF or CR),
// or to the end of the text.
std::size_t lineEnd(std::string_view text, std::size_t begin) {
    std::size_t end = begin;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r')
        ++end;
    if (end == text.size())
        return end;
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
        return end + 2;
    return end + 1;
}

// Blanks belong to the field: a password may begin or end with one.
int noSpaces(unsigned char /*character*/) {
    return 0;
}

class Reader {
public:
    explicit Reader(const CsvRowHandler& onRow) : onRow_(onRow) {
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
        int line = 0;
        for (std::size_t begin = 0; begin < text.size();) {
            const std::size_t end = lineEnd(text, begin);
            ++line;
            if (parser_.pstate == betweenRows_)
                rowLine_ = line;
            const std::size_t length = end - begin;
            const std::size_t taken =
                csv_parse(&parser_, text.data() + begin, length, fieldEnded, rowEnded, this);
            if (stopped_)
                return stop();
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
        if (stopped_)
            return stop();
        return {};
    }

private:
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
        if (stopped_)
            return;
        try {
            work();
        } catch (const std::bad_alloc&) {
            outOfMemory_ = true;
            stopped_ = true;
        } catch (...) {
            failure_ = std::current_exception();
            stopped_ = true;
        }
    }

    // The row's fields go into one buffer that every row reuses.
    static void fieldEnded(void* data, std::size_t length, void* self) {
        auto& reader = *static_cast<Reader*>(self);
        reader.guarded([&] {
            if (length > 0)
                reader.row_.append(static_cast<const char*>(data), length);
            reader.ends_.push_back(reader.row_.size());
        });
    }

    static void rowEnded(int /*terminator*/, void* self) {
        auto& reader = *static_cast<Reader*>(self);
        reader.guarded([&] {
            reader.fields_.clear();
            std::size_t begin = 0;
            for (const std::size_t end : reader.ends_) {
                reader.fields_.push_back(std::string_view(reader.row_).substr(begin, end - begin));
                begin = end;
            }
            reader.stopped_ = !reader.onRow_(reader.rowLine_, reader.fields_);
        });
        reader.row_.clear();
        reader.ends_.clear();
    }

    const CsvRowHandler& onRow_;
    csv_parser parser_{};
    bool ok_ = false;
    bool stopped_ = false;
    bool outOfMemory_ = false;
    std::exception_ptr failure_;
    int betweenRows_ = 0;
    int rowLine_ = 1;
    std::string row_;
    std::vector<std::size_t> ends_;
    std::vector<std::string_view> fields_;
};

} // namespace

CsvRead readCsv(std::string_view text, const CsvRowHandler& onRow) {
    Reader reader(onRow);
    return reader.read(text);
}

} // namespace tessarind::csv
