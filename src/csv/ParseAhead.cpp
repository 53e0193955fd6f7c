#include "csv/ParseAhead.h"

#include "csv/CsvRows.h"
#include "csv/RowCuts.h"

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tessarind::csv {

namespace {

// Rows go over in batches, so that the threads meet once per batch rather than once per row;
// a few batches in flight let the parse of the first part run ahead without holding it twice.
constexpr std::size_t kRowsPerBatch = 256;
constexpr std::size_t kBatchesInFlight = 8;

// The batches between the parsing thread and the handling one.
class BatchQueue {
public:
    // At most `batches` in flight: the parse waits for one to be handed back.
    explicit BatchQueue(std::size_t batches) : batchesLeft_(batches) {}

    // The parsing side: an empty batch to fill, once one is free; null once the handling
    // side has stopped.
    std::unique_ptr<RowBatch> emptyBatch() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return stopped_ || !empty_.empty() || batchesLeft_ > 0; });
        if (stopped_)
            return nullptr;
        if (empty_.empty()) {
            --batchesLeft_;
            return std::make_unique<RowBatch>();
        }
        std::unique_ptr<RowBatch> batch = std::move(empty_.front());
        empty_.pop_front();
        return batch;
    }
    void push(std::unique_ptr<RowBatch> batch) {
        const std::lock_guard lock(mutex_);
        full_.push_back(std::move(batch));
        changed_.notify_all();
    }
    void finish(CsvRead result, std::exception_ptr failure = nullptr) {
        const std::lock_guard lock(mutex_);
        result_ = result;
        failure_ = std::move(failure);
        finished_ = true;
        changed_.notify_all();
    }

    // The handling side: the next batch in order, or null once the parse has finished and
    // every batch was handed on.
    std::unique_ptr<RowBatch> nextBatch() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return finished_ || !full_.empty(); });
        if (full_.empty())
            return nullptr;
        std::unique_ptr<RowBatch> batch = std::move(full_.front());
        full_.pop_front();
        return batch;
    }
    void giveBack(std::unique_ptr<RowBatch> batch) {
        batch->clear();
        const std::lock_guard lock(mutex_);
        empty_.push_back(std::move(batch));
        changed_.notify_all();
    }
    void stop() {
        const std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }
    // What the parse ended with; an exception it threw is thrown on here.
    CsvRead result() {
        const std::lock_guard lock(mutex_);
        if (failure_)
            std::rethrow_exception(failure_);
        return result_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<RowBatch>> empty_;
    std::deque<std::unique_ptr<RowBatch>> full_;
    std::size_t batchesLeft_;
    bool stopped_ = false;
    bool finished_ = false;
    CsvRead result_;
    std::exception_ptr failure_;
};

// Parses `text` into batches and hands them over, a batch at a time.
void produce(std::string_view text, int firstLine, BatchQueue& queue) {
    CsvRead result;
    try {
        std::unique_ptr<RowBatch> filling = queue.emptyBatch();
        if (filling)
            result = parseRows(
                text, *filling,
                [&](RowBatch& filled) -> RowBatch* {
                    if (filled.rows.size() < kRowsPerBatch)
                        return &filled;
                    queue.push(std::move(filling));
                    filling = queue.emptyBatch();
                    return filling.get();
                },
                firstLine);
        if (filling && !filling->rows.empty())
            queue.push(std::move(filling));
    } catch (const std::bad_alloc&) {
        result = {CsvError::OutOfMemory, 0};
    } catch (...) {
        queue.finish(result, std::current_exception());
        return;
    }
    queue.finish(result);
}

// A part of the text parsed on a thread of its own; the thread is stopped and waited for
// however the handling side ends.
class PartParse {
public:
    PartParse(std::string_view text, int firstLine, std::size_t batches)
        : queue_(batches), thread_([this, text, firstLine] { produce(text, firstLine, queue_); }) {}
    ~PartParse() {
        queue_.stop();
        thread_.join();
    }
    PartParse(const PartParse&) = delete;
    PartParse& operator=(const PartParse&) = delete;

    BatchQueue& queue() { return queue_; }

private:
    BatchQueue queue_;
    std::thread thread_;
};

} // namespace

CsvRead parseAhead(std::string_view text, const CsvRowHandler& onRow) {
    // The text in parts, each parsed on a thread of its own; the rows of each part are handed
    // on once the part before it has ended well.
    const std::vector<std::string_view> parts = partsOfWholeRows(text);
    std::vector<std::string_view> fields;
    int line = 0;
    // True when every row of the part was handed on.
    const auto handOn = [&](BatchQueue& queue) {
        while (std::unique_ptr<RowBatch> batch = queue.nextBatch()) {
            if (!batch->handOn(onRow, fields, line))
                return false;
            queue.giveBack(std::move(batch));
        }
        return true;
    };
    // The parts after the first are parsed whole while the first is handed on: they may run
    // as far ahead as they like.
    std::vector<std::unique_ptr<PartParse>> parses;
    int firstLine = 1;
    for (const std::string_view part : parts) {
        parses.push_back(std::make_unique<PartParse>(part, firstLine,
                                                     parses.empty() ? kBatchesInFlight : SIZE_MAX));
        firstLine += linesOf(part);
    }
    // As in readCsv(): a handler out of memory ends the reading with an error, and any other
    // exception goes on once every thread has been stopped.
    try {
        for (const std::unique_ptr<PartParse>& parse : parses) {
            if (!handOn(parse->queue()))
                return {CsvError::Stopped, line};
            const CsvRead read = parse->queue().result();
            if (read.error != CsvError::None || parse == parses.back())
                return read;
        }
    } catch (const std::bad_alloc&) {
        return {CsvError::OutOfMemory, line};
    }
    return {};
}

} // namespace tessarind::csv
