// convertInParallel(): a reader that cuts blocks at line starts, workers that convert them, and
// the parts written in the input's order.
#include "parallelconversion.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <istream>
#include <mutex>
#include <optional>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "elementstyle.h"
#include "runscanner.h"

namespace chromasift {

namespace {

constexpr std::string_view LinkStart = "\x1b]8;";

// Bytes read from the input. Unlike a string's, its storage grows without being filled with
// zeros first, which for blocks of megabytes costs a tenth of the reading.
class InputBytes {
public:
    std::string_view view() const { return {bytes.get(), size}; }
    std::size_t length() const { return size; }
    // Room for `extra` more bytes after the ones held, at data() + length().
    char* reserve(std::size_t extra) {
        if (size + extra > capacity) {
            const std::size_t grown = std::max(size + extra, capacity * 2);
            std::unique_ptr<char[]> larger(new char[grown]);
            std::copy(bytes.get(), bytes.get() + size, larger.get());
            bytes = std::move(larger);
            capacity = grown;
        }
        return bytes.get() + size;
    }
    void grow(std::size_t added) { size += added; }
    void resize(std::size_t length) { size = length; }
    void assign(std::string_view text) {
        size = 0;
        std::copy(text.begin(), text.end(), reserve(text.size()));
        size = text.size();
    }
    void swap(InputBytes& other) {
        std::swap(bytes, other.bytes);
        std::swap(size, other.size);
        std::swap(capacity, other.capacity);
    }

private:
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::size_t capacity = 0;
};

// Reads a block without copying it.
class BlockBuffer : public std::streambuf {
public:
    explicit BlockBuffer(std::string_view text) {
        char* begin = const_cast<char*>(text.data());  // never written: no put area, no putback
        setg(begin, begin, begin + text.size());
    }
};

// Appends what is written to a string.
class StringSink : public std::streambuf {
public:
    explicit StringSink(std::string& target) : text(target) {}

protected:
    std::streamsize xsputn(const char* bytes, std::streamsize length) override {
        text.append(bytes, static_cast<std::size_t>(length));
        return length;
    }
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            text.push_back(traits_type::to_char_type(c));
        }
        return traits_type::not_eof(c);
    }

private:
    std::string& text;
};

struct Block {
    std::size_t index = 0;
    InputBytes input;
    std::string output;
    bool last = false;
    // The style in force where the block starts; known once the block before it is scanned.
    std::optional<ElementStyle> start;
    bool taken = false;
    bool done = false;
    ConversionResult result = CONVERSION_OK;
};

// Reads blocks that end at a line feed, or at the end of the input.
class BlockReader {
public:
    BlockReader(std::istream& stream, std::size_t bytes) : in(stream), blockBytes(bytes) {}

    // The next block into `block`; `last` once it reaches the end of the input.
    void next(InputBytes& block, bool& last) {
        block.assign(carry.view());
        carry.resize(0);
        while (!ended) {
            const std::size_t before = block.length();
            const std::size_t wanted = std::max(blockBytes, before / 2);
            in.read(block.reserve(wanted), static_cast<std::streamsize>(wanted));
            block.grow(static_cast<std::size_t>(in.gcount()));
            ended = !in;
            // What was read before holds no line feed: it is a carry or an unfinished line.
            const std::size_t lineEnd = block.view().substr(before).rfind('\n');
            if (ended) {
                break;
            }
            if (lineEnd != std::string_view::npos) {
                carry.assign(block.view().substr(before + lineEnd + 1));
                block.resize(before + lineEnd + 1);
                break;
            }
            // A line longer than the block: read on to its end.
        }
        last = ended && carry.length() == 0;
    }

    bool failed() const { return in.bad(); }

private:
    std::istream& in;
    const std::size_t blockBytes;
    InputBytes carry;
    bool ended = false;
};

// Notes whether the scanner removes exactly text[offset, offset + length) as one sequence.
class SequenceFinder : public RunConsumer {
public:
    SequenceFinder(std::size_t at, std::size_t length) : offset(at), size(length) {}
    void run(std::size_t, std::size_t, const ElementStyle&) override {}
    void removed(std::size_t at, std::size_t length) override {
        found = found || (at == offset && length == size);
    }
    bool found = false;

private:
    std::size_t offset;
    std::size_t size;
};

// The style at the end of `block` when it does not depend on the style the block starts in:
// after ESC[m or ESC[0m, which lead to the same style from every style (ECMA-48 8.3.117), the
// style depends on what follows only. The last such bytes count only where the scanner takes
// them as a sequence of their own (not, say, inside an OSC's text); as no sequence runs past a
// line feed, scanning their line alone says so, and scanning from that line's start, which ends
// in the same style whatever it starts in, gives the style at the end.
std::optional<ElementStyle> styleAfterLastReset(std::string_view block) {
    // Most blocks hold a reset near their end; a block that holds none, or only ones that are
    // not sequences, is left to the pass from its start.
    constexpr int Scans = 16;
    int scans = 0;
    std::size_t escape = block.size();
    while (scans < Scans && escape > 0) {
        escape = block.rfind("\x1b[", escape - 1);
        if (escape == std::string_view::npos) {
            break;
        }
        const std::string_view rest = block.substr(escape);
        const std::size_t length = rest.compare(0, 3, "\x1b[m") == 0    ? 3
                                   : rest.compare(0, 4, "\x1b[0m") == 0 ? 4
                                                                        : 0;
        if (length == 0) {
            continue;
        }
        ++scans;
        const std::size_t lineFeed =
            escape == 0 ? std::string_view::npos : block.rfind('\n', escape - 1);
        const std::size_t lineStart = lineFeed == std::string_view::npos ? 0 : lineFeed + 1;
        const std::size_t lineEnd = block.find('\n', escape);
        SequenceFinder finder(escape - lineStart, length);
        scanRuns(block.substr(lineStart, lineEnd == std::string_view::npos ? std::string_view::npos
                                                                           : lineEnd - lineStart),
                 ElementStyle::initial(), finder);
        if (finder.found) {
            return styleAfter(block.substr(lineStart), ElementStyle::initial());
        }
    }
    return std::nullopt;
}

class ParallelConversion {
public:
    ParallelConversion(const GeneratorMaker& maker, unsigned threadCount)
        : makeGenerator(maker), threads(threadCount) {}

    ConversionResult run(std::istream& in, std::ostream& out, std::size_t blockBytes) {
        // A generator that interprets no SGR (the strip path) starts every block alike.
        styled = !makeGenerator()->getPlainOutput();
        std::vector<std::thread> workers;
        workers.reserve(threads);
        for (unsigned k = 0; k < threads; ++k) {
            workers.emplace_back([this]() { work(); });
        }
        const ConversionResult result = readConvertWrite(in, out, blockBytes);
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        for (std::thread& worker : workers) {
            worker.join();
        }
        return result;
    }

private:
    ConversionResult readConvertWrite(std::istream& in, std::ostream& out, std::size_t blockBytes) {
        BlockReader reader(in, blockBytes);
        std::size_t nextIndex = 0;
        bool readAll = false;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            while (!readAll && blocks.size() < std::size_t{2} * threads) {
                std::unique_ptr<Block> block = spareBlock();
                block->index = nextIndex++;
                lock.unlock();
                reader.next(block->input, block->last);
                lock.lock();
                if (reader.failed()) {
                    return INPUT_FAILED;
                }
                readAll = block->last;
                if (styled && block->input.view().find(LinkStart) != std::string_view::npos) {
                    return convertRestOnOneThread(std::move(block), reader, out, lock);
                }
                if (block->index == 0 || !styled) {
                    block->start = ElementStyle::initial();
                } else if (carriedStyle && carriedFor == block->index) {
                    block->start = carriedStyle;
                }
                blocks.push_back(std::move(block));
                changed.notify_all();
            }
            if (blocks.empty()) {
                return CONVERSION_OK;
            }
            changed.wait(lock, [this]() { return blocks.front()->done; });
            std::unique_ptr<Block> block = std::move(blocks.front());
            blocks.pop_front();
            lock.unlock();
            if (block->result != CONVERSION_OK) {
                return block->result;
            }
            out.write(block->output.data(), static_cast<std::streamsize>(block->output.size()));
            if (block->last) {
                out.flush();
            }
            lock.lock();
            if (!out) {
                return OUTPUT_FAILED;
            }
            spare.push_back(std::move(block));
        }
    }

    // An OSC 8 hyperlink may stay open across lines, and the formats keep it outside the style
    // (plain output draws none):
    // from the first block that may hold one, the blocks are converted in order by one generator,
    // which carries the link from one to the next, on this thread.
    ConversionResult convertRestOnOneThread(std::unique_ptr<Block> block, BlockReader& reader,
                                            std::ostream& out, std::unique_lock<std::mutex>& lock) {
        while (!blocks.empty()) {
            changed.wait(lock, [this]() { return blocks.front()->done; });
            const std::unique_ptr<Block> written = std::move(blocks.front());
            blocks.pop_front();
            if (written->result != CONVERSION_OK) {
                return written->result;
            }
            out.write(written->output.data(), static_cast<std::streamsize>(written->output.size()));
            if (!out) {
                return OUTPUT_FAILED;
            }
        }
        // The block before has passed its end style on before it was converted.
        const ElementStyle start =
            block->index == 0 || !styled ? ElementStyle::initial() : carriedStyle.value();
        lock.unlock();
        std::unique_ptr<CodeGenerator> generator = makeGenerator();
        generator->setStartStyle(start);
        for (;;) {
            BlockBuffer source(block->input.view());
            std::istream partIn(&source);
            generator->setDocumentPart(block->index == 0, block->last);
            const ConversionResult result = generator->generateStream(partIn, out);
            if (result != CONVERSION_OK || block->last) {
                lock.lock();
                return result;
            }
            reader.next(block->input, block->last);
            ++block->index;
            if (reader.failed()) {
                lock.lock();
                return INPUT_FAILED;
            }
        }
    }

    // A block written before, emptied, whose strings keep their storage: a new block's output
    // would otherwise grow from nothing, page by page, every time.
    std::unique_ptr<Block> spareBlock() {
        if (spare.empty()) {
            return std::make_unique<Block>();
        }
        std::unique_ptr<Block> block = std::move(spare.back());
        spare.pop_back();
        block->input.resize(0);
        block->output.clear();
        block->start.reset();
        block->taken = false;
        block->done = false;
        block->result = CONVERSION_OK;
        return block;
    }

    // Takes the blocks in order. The style at the end of a block is passed on before the block
    // is converted, so that the next one can start: found on the block's own when it holds a
    // reset, otherwise by a pass over its escape sequences once its start style is known.
    void work() {
        std::unique_ptr<CodeGenerator> generator = makeGenerator();
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            Block* block = nullptr;
            changed.wait(lock, [this, &block]() {
                block = nextUntaken();
                return stopping || block != nullptr;
            });
            if (stopping) {
                return;
            }
            block->taken = true;
            const bool passesOn = styled && !block->last;
            std::optional<ElementStyle> end;
            if (passesOn) {
                lock.unlock();
                end = styleAfterLastReset(block->input.view());
                lock.lock();
                if (end) {
                    passOn(block->index + 1, *end);
                }
            }
            changed.wait(lock, [this, block]() { return stopping || block->start; });
            if (stopping) {
                return;
            }
            const ElementStyle start = *block->start;
            if (passesOn && !end) {
                lock.unlock();
                end = styleAfter(block->input.view(), start);
                lock.lock();
                passOn(block->index + 1, *end);
            }
            lock.unlock();
            const ConversionResult result = convertBlock(*generator, *block, start);
            lock.lock();
            block->result = result;
            block->done = true;
            changed.notify_all();
        }
    }

    static ConversionResult convertBlock(CodeGenerator& generator, Block& block,
                                         const ElementStyle& start) {
        BlockBuffer source(block.input.view());
        StringSink sink(block.output);
        std::istream partIn(&source);
        std::ostream partOut(&sink);
        generator.setDocumentPart(block.index == 0, block.last);
        generator.setStartStyle(start);
        return generator.generateStream(partIn, partOut);
    }

    Block* nextUntaken() {
        for (const std::unique_ptr<Block>& block : blocks) {
            if (!block->taken) {
                return block.get();
            }
        }
        return nullptr;
    }

    // Gives block `index` its start style, now or when it is read.
    void passOn(std::size_t index, const ElementStyle& style) {
        for (const std::unique_ptr<Block>& block : blocks) {
            if (block->index == index) {
                block->start = style;
                changed.notify_all();
                return;
            }
        }
        carriedStyle = style;
        carriedFor = index;
    }

    const GeneratorMaker& makeGenerator;
    const unsigned threads;
    bool styled = true;

    std::mutex mutex;
    std::condition_variable changed;
    // Read and not yet written, in the input's order; at most `threads` of them.
    std::deque<std::unique_ptr<Block>> blocks;
    std::vector<std::unique_ptr<Block>> spare;
    std::optional<ElementStyle> carriedStyle;
    std::size_t carriedFor = 0;
    bool stopping = false;
};

}  // namespace

ConversionResult convertInParallel(const GeneratorMaker& makeGenerator, std::istream& in,
                                   std::ostream& out, unsigned threads, std::size_t blockBytes) {
    if (!in) {
        return INPUT_FAILED;
    }
    if (!out) {
        return OUTPUT_FAILED;
    }
    std::unique_ptr<CodeGenerator> generator = makeGenerator();
    if (threads <= 1 || !generator->convertsInParts()) {
        return generator->generateStream(in, out);
    }
    return ParallelConversion(makeGenerator, threads)
        .run(in, out, std::max<std::size_t>(blockBytes, 1));
}

}  // namespace chromasift
