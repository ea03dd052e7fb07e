// convertInParallel(): a reader that cuts blocks at line starts, workers that convert them, and
// the parts written in the input's order.
#include "parallelconversion.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <istream>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "chunkedoutput.h"
#include "elementstyle.h"
#include "memoryinput.h"
#include "runscanner.h"
#include "stringtools.h"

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

private:
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    std::size_t capacity = 0;
};

struct Block {
    explicit Block(const ChunkAdvice& adviseChunk) : output(adviseChunk) {}

    std::size_t index = 0;
    // The block's bytes: in `storage` when read from a stream, else where the input lies.
    std::string_view text;
    InputBytes storage;
    ChunkedOutput output;
    bool last = false;
    // A line far longer than a block: converted straight into the output, on the writing
    // thread, once the blocks before it are written (see readConvertWrite()).
    bool direct = false;
    // The state in force where the block starts; known once the block before it is scanned.
    std::optional<TextState> start;
    bool taken = false;
    bool done = false;
    ConversionResult result = CONVERSION_OK;
};

// Cuts blocks that end at a line feed, or at the end of the input, from a stream (read into
// each block) or from a text in memory (each block a view of it).
class BlockReader {
public:
    BlockReader(std::istream& stream, std::size_t bytes) : in(&stream), blockBytes(bytes) {}
    BlockReader(std::string_view whole, std::size_t bytes) : text(whole), blockBytes(bytes) {}

    // The next block into `block`: its text, and `last` once it reaches the end of the input.
    void next(Block& block) {
        if (in) {
            read(block.storage, block.last);
            block.text = block.storage.view();
        } else {
            cut(block.text, block.last);
        }
    }

    bool failed() const { return in && in->bad(); }
    std::size_t blockSize() const { return blockBytes; }

private:
    void read(InputBytes& block, bool& last) {
        block.assign(carry.view());
        carry.resize(0);
        while (!ended) {
            const std::size_t before = block.length();
            const std::size_t wanted = std::max(blockBytes, before / 2);
            in->read(block.reserve(wanted), static_cast<std::streamsize>(wanted));
            block.grow(static_cast<std::size_t>(in->gcount()));
            ended = !*in;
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

    void cut(std::string_view& block, bool& last) {
        std::size_t end = text.size();
        if (end - offset > blockBytes) {
            std::size_t feed = text.rfind('\n', offset + blockBytes - 1);
            if (feed == std::string_view::npos || feed < offset) {
                feed = text.find('\n', offset + blockBytes);  // a line longer than the block
            }
            end = feed == std::string_view::npos ? text.size() : feed + 1;
        }
        block = text.substr(offset, end - offset);
        offset = end;
        last = offset == text.size();
    }

    std::istream* in = nullptr;
    std::string_view text;
    std::size_t offset = 0;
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

// The line of `block` around offset `at`, without its line feed.
std::string_view lineAround(std::string_view block, std::size_t at, std::size_t& lineStart) {
    const std::size_t feed = at == 0 ? std::string_view::npos : block.rfind('\n', at - 1);
    lineStart = feed == std::string_view::npos ? 0 : feed + 1;
    const std::size_t end = block.find('\n', at);
    return block.substr(lineStart,
                        end == std::string_view::npos ? std::string_view::npos : end - lineStart);
}

// A block more than this many times the block size is one long line (blocks end at line feeds).
constexpr std::size_t DirectBlockFactor = 4;

// Most blocks hold a reset and a link near their end: a block where the last few candidates
// are no sequences is left to the pass from its start.
constexpr int CandidateScans = 16;

// The start of the last line of `block` that holds ESC[m or ESC[0m, which lead to the same style
// from every style (ECMA-48 8.3.117): from that line on the style depends on what follows only.
// The bytes count only where the scanner takes them as a sequence of their own (not, say,
// inside an OSC's text); as no sequence runs past a line feed, scanning their line alone says so.
std::optional<std::size_t> lastResetLine(std::string_view block) {
    int scans = 0;
    std::size_t escape = block.size();
    while (scans < CandidateScans && escape > 0) {
        escape = StringTools::findLast(block, "\x1b[", escape);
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
        std::size_t lineStart = 0;
        const std::string_view line = lineAround(block, escape, lineStart);
        SequenceFinder finder(escape - lineStart, length);
        scanRuns(line, ElementStyle::initial(), finder);
        if (finder.found) {
            return lineStart;
        }
    }
    return std::nullopt;
}

// What a block's own bytes say of the hyperlink at its end.
enum class LinkAtEnd {
    Kept,     // no OSC 8 in it: the link it starts in
    Set,      // the link its last OSC 8 leaves, whatever it starts in
    Unknown,  // left to the pass from its start
};

// The start of the last line of `block` that starts or ends a hyperlink: as with the resets,
// each candidate line is scanned alone.
LinkAtEnd lastLinkLine(std::string_view block, std::size_t& lineStart) {
    std::size_t before = block.size();
    for (int scans = 0; scans < CandidateScans; ++scans) {
        const std::size_t at = StringTools::findLast(block, LinkStart, before);
        if (at == std::string_view::npos) {
            return LinkAtEnd::Kept;
        }
        const std::string_view line = lineAround(block, at, lineStart);
        if (linkAfter(line)) {
            return LinkAtEnd::Set;
        }
        before = lineStart;
    }
    return LinkAtEnd::Unknown;
}

// The state at a block's end as far as its own bytes tell it, before its start is known.
struct OwnEnd {
    std::optional<ElementStyle> style;
    LinkAtEnd link = LinkAtEnd::Unknown;
    std::string uri;  // for LinkAtEnd::Set

    bool complete() const { return style && link == LinkAtEnd::Set; }
};

OwnEnd ownEnd(std::string_view block) {
    OwnEnd own;
    std::size_t linkLine = 0;
    own.link = lastLinkLine(block, linkLine);
    const std::optional<std::size_t> resetLine = lastResetLine(block);
    if (resetLine) {
        // The last link event, if any, lies after `from`: the pass gives both.
        const std::size_t from =
            own.link == LinkAtEnd::Set ? std::min(*resetLine, linkLine) : *resetLine;
        const TextState end = stateAfter(block.substr(from), TextState());
        own.style = end.style;
        own.uri = end.link;
    } else if (own.link == LinkAtEnd::Set) {
        own.uri = linkAfter(block.substr(linkLine)).value_or(std::string());
    }
    return own;
}

// The state at the end of `block` once the state it starts in is known.
TextState endState(const OwnEnd& own, std::string_view block, const TextState& start) {
    if (own.style && own.link != LinkAtEnd::Unknown) {
        return {*own.style, own.link == LinkAtEnd::Kept ? start.link : own.uri};
    }
    return stateAfter(block, start);
}

class ParallelConversion {
public:
    ParallelConversion(const GeneratorMaker& maker, const CodeGenerator& prepared,
                       unsigned threadCount, const ChunkAdvice& adviseChunk,
                       const BlockRelease& afterWriting = BlockRelease())
        : makeGenerator(maker),
          release(afterWriting),
          adviseNewChunk(adviseChunk),
          lead(prepared),
          // A generator that interprets no SGR (the strip path) starts every block alike.
          styled(!prepared.getPlainOutput()),
          threads(threadCount) {}

    // A failure that throws (memory, a thread that cannot start) on any thread reaches the
    // caller on this one, once every thread has stopped, as it would from a one-thread
    // conversion: escaping a thread, it would end the process.
    ConversionResult run(BlockReader& reader, std::ostream& out) {
        std::vector<std::thread> workers;
        ConversionResult result = CONVERSION_OK;
        std::exception_ptr failure;
        try {
            workers.reserve(threads);
            for (unsigned k = 0; k < threads; ++k) {
                workers.emplace_back([this]() { work(); });
            }
            result = readConvertWrite(reader, out);
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        for (std::thread& worker : workers) {
            worker.join();
        }
        if (!failure) {
            failure = workerFailure;
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        return result;
    }

private:
    ConversionResult readConvertWrite(BlockReader& reader, std::ostream& out) {
        std::size_t nextIndex = 0;
        bool readAll = false;
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            while (!readAll && blocks.size() < std::size_t{2} * threads) {
                std::unique_ptr<Block> block = spareBlock();
                block->index = nextIndex++;
                lock.unlock();
                reader.next(*block);
                lock.lock();
                if (reader.failed()) {
                    return INPUT_FAILED;
                }
                readAll = block->last;
                block->direct = block->text.size() > DirectBlockFactor * reader.blockSize();
                if (block->index == 0 || !styled) {
                    block->start = TextState();
                } else if (carried && carriedFor == block->index) {
                    block->start = std::move(carried);
                    carried.reset();
                }
                blocks.push_back(std::move(block));
                changed.notify_all();
            }
            if (blocks.empty()) {
                return CONVERSION_OK;
            }
            changed.wait(lock, [this]() {
                const Block& front = *blocks.front();
                return workerFailure || front.done || (front.direct && front.start);
            });
            if (workerFailure) {
                return CONVERSION_OK;  // run() throws it
            }
            std::unique_ptr<Block> block = std::move(blocks.front());
            blocks.pop_front();
            if (block->direct) {
                convertDirectly(*block, lock, out);
            }
            lock.unlock();
            if (block->result != CONVERSION_OK) {
                return block->result;
            }
            block->output.writeTo(out);
            if (block->last) {
                out.flush();
            }
            if (release) {
                release(block->text);
            }
            lock.lock();
            if (!out) {
                return OUTPUT_FAILED;
            }
            spare.push_back(std::move(block));
        }
    }

    // Converts a block that is one long line into `out` itself: held as one string, its output
    // would take several times the line's size. Its end state is passed on first, so that the
    // threads go on with the blocks after it meanwhile. Called with the lock held; returns
    // with it held.
    void convertDirectly(Block& block, std::unique_lock<std::mutex>& lock, std::ostream& out) {
        const TextState start = *block.start;
        lock.unlock();
        if (styled && !block.last) {
            TextState end = endState(ownEnd(block.text), block.text, start);
            lock.lock();
            passOn(block.index + 1, std::move(end));
            lock.unlock();
        }
        if (!directGenerator) {
            directGenerator = makeGenerator();
            lead.preparePart(*directGenerator);
        }
        MemoryInput source(block.text, false);
        std::istream partIn(&source);
        directGenerator->setDocumentPart(block.index == 0, block.last);
        directGenerator->setStartStyle(start.style);
        directGenerator->setStartLink(start.link);
        block.result = directGenerator->generateStream(partIn, out);
        lock.lock();
    }

    // A block written before, emptied, which keeps its storage: a new block's output
    // would otherwise grow from nothing, page by page, every time.
    std::unique_ptr<Block> spareBlock() {
        if (spare.empty()) {
            return std::make_unique<Block>(adviseNewChunk);
        }
        std::unique_ptr<Block> block = std::move(spare.back());
        spare.pop_back();
        block->storage.resize(0);
        block->text = std::string_view();
        block->output.clear();
        block->start.reset();
        block->taken = false;
        block->direct = false;
        block->done = false;
        block->result = CONVERSION_OK;
        return block;
    }

    // A thread's work; what it throws stops every thread and is kept for run().
    void work() {
        try {
            convertBlocks();
        } catch (...) {
            const std::lock_guard<std::mutex> lock(mutex);
            if (!workerFailure) {
                workerFailure = std::current_exception();
            }
            stopping = true;
            changed.notify_all();
        }
    }

    // Takes the blocks in order. The state at the end of a block is passed on before the block
    // is converted, so that the next one can start: found on the block's own when it holds a
    // reset and a link, otherwise once its start state is known, by a pass over its escape
    // sequences where its own bytes do not tell.
    void convertBlocks() {
        std::unique_ptr<CodeGenerator> generator = makeGenerator();
        lead.preparePart(*generator);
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
            OwnEnd own;
            if (passesOn) {
                lock.unlock();
                own = ownEnd(block->text);
                lock.lock();
                if (own.complete()) {
                    passOn(block->index + 1, TextState{*own.style, own.uri});
                }
            }
            changed.wait(lock, [this, block]() { return stopping || block->start; });
            if (stopping) {
                return;
            }
            const TextState start = *block->start;
            if (passesOn && !own.complete()) {
                lock.unlock();
                TextState end = endState(own, block->text, start);
                lock.lock();
                passOn(block->index + 1, std::move(end));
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
                                         const TextState& start) {
        // Scanned where it lies: the line reader takes a MemoryInput's text as its buffer.
        MemoryInput source(block.text, false);
        std::istream partIn(&source);
        std::ostream partOut(&block.output);
        generator.setDocumentPart(block.index == 0, block.last);
        generator.setStartStyle(start.style);
        generator.setStartLink(start.link);
        return generator.generateStream(partIn, partOut);
    }

    Block* nextUntaken() {
        for (const std::unique_ptr<Block>& block : blocks) {
            if (!block->taken && !block->direct) {
                return block.get();
            }
        }
        return nullptr;
    }

    // Gives block `index` its start state, now or when it is read.
    void passOn(std::size_t index, TextState state) {
        for (const std::unique_ptr<Block>& block : blocks) {
            if (block->index == index) {
                block->start = std::move(state);
                changed.notify_all();
                return;
            }
        }
        carried = std::move(state);
        carriedFor = index;
    }

    const GeneratorMaker& makeGenerator;
    const BlockRelease& release;
    const ChunkAdvice& adviseNewChunk;
    // Holds what the format read of the whole input for every part.
    const CodeGenerator& lead;
    const bool styled;
    const unsigned threads;

    std::mutex mutex;
    std::condition_variable changed;
    // Read and not yet written, in the input's order; at most twice `threads` of them.
    std::deque<std::unique_ptr<Block>> blocks;
    std::vector<std::unique_ptr<Block>> spare;
    std::optional<TextState> carried;
    std::size_t carriedFor = 0;
    bool stopping = false;
    // The first failure a thread threw, for run() to throw.
    std::exception_ptr workerFailure;
    // The writing thread's own, for the blocks it converts itself.
    std::unique_ptr<CodeGenerator> directGenerator;
};

}  // namespace

unsigned defaultThreads(std::uint64_t inputBytes, unsigned cores) {
    if (inputBytes < ParallelInputBytes || cores == 0) {
        return 1;
    }
    return std::min(cores, MaxDefaultThreads);
}

std::size_t parallelBlockBytes(std::uint64_t inputBytes, unsigned threads) {
    constexpr std::uint64_t Smallest = std::uint64_t{1} << 18;  // 256 KiB
    constexpr std::uint64_t BlocksPerThread = 8;
    const std::uint64_t blocks = BlocksPerThread * std::max(threads, 1U);
    return static_cast<std::size_t>(
        std::clamp<std::uint64_t>(inputBytes / blocks, Smallest, DefaultParallelBlockBytes));
}

ConversionResult convertInParallel(const GeneratorMaker& makeGenerator, std::istream& in,
                                   std::ostream& out, unsigned threads, std::size_t blockBytes,
                                   const ChunkAdvice& adviseChunk) {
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
    generator->readWholeInput(in);
    if (in.bad()) {
        return INPUT_FAILED;
    }
    BlockReader reader(in, std::max<std::size_t>(blockBytes, 1));
    return ParallelConversion(makeGenerator, *generator, threads, adviseChunk).run(reader, out);
}

ConversionResult convertInParallel(const GeneratorMaker& makeGenerator, std::string_view text,
                                   std::ostream& out, unsigned threads, std::size_t blockBytes,
                                   const BlockRelease& release, const ChunkAdvice& adviseChunk) {
    if (!out) {
        return OUTPUT_FAILED;
    }
    std::unique_ptr<CodeGenerator> generator = makeGenerator();
    if (threads <= 1 || !generator->convertsInParts()) {
        MemoryInput source(text);
        std::istream in(&source);
        return generator->generateStream(in, out);
    }
    generator->readWholeText(text, threads, release);
    if (release) {
        release(text);
    }
    BlockReader reader(text, std::max<std::size_t>(blockBytes, 1));
    return ParallelConversion(makeGenerator, *generator, threads, adviseChunk, release)
        .run(reader, out);
}

}  // namespace chromasift
