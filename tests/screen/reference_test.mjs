// Compares screen mode with a terminal emulator reading the same bytes: xterm.js, headless, with
// a line feed that also returns the carriage (as a terminal's onlcr gives logs) and Unicode 11
// widths. Every fixture and a deterministic corpus of progress-heavy random inputs must leave the
// same text, and every character of the HTML export the foreground colour the terminal gives it. Usage: node reference_test.mjs CHROMASIFT FIXTURES_DIR
import { spawnSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";

const [tool, fixtures] = process.argv.slice(2);
let headless;
let unicode11;
try {
    headless = (await import("@xterm/headless")).default;
    unicode11 = (await import("@xterm/addon-unicode11")).default;
} catch (error) {
    // Without the emulator the comparison cannot run: CI must have it, a developer is told.
    console.log("the terminal emulator is not installed (make screen-node): " + error.message);
    process.exit(process.env.CI === "true" ? 1 : 77);
}
// Wide enough that no input here reaches the right margin, where a terminal would wrap.
const COLUMNS = 2000;

async function terminalText(bytes, lines) {
    const terminal = new headless.Terminal({
        cols: COLUMNS,
        rows: lines + 1,
        scrollback: 100000,
        convertEol: true,
        allowProposedApi: true,
    });
    terminal.loadAddon(new unicode11.Unicode11Addon());
    terminal.unicode.activeVersion = "11";
    await new Promise((resolve) => terminal.write(bytes, resolve));
    // Ended on the alternate screen, screen mode writes the main screen's lines, then the
    // alternate screen, which the terminal shows: the lines that left the main window as they
    // are, the rows of the window down to the last that shows something.
    const normal = terminal.buffer.normal;
    const main = bufferText(normal);
    const result = { text: withoutTrailingEmptyLines(main.text), colours: main.colours };
    if (terminal.buffer.active.type === "alternate") {
        const left = main.text.slice(0, normal.baseY);
        const shown = withoutTrailingEmptyLines(main.text.slice(normal.baseY));
        const alternate = bufferText(terminal.buffer.alternate);
        const length = left.length + shown.length;
        result.colours = main.colours.slice(0, length).concat(alternate.colours);
        result.text = withoutTrailingEmptyLines(left.concat(shown, alternate.text));
    }
    terminal.dispose();
    return result;
}

function bufferText(buffer) {
    const text = [];
    const colours = [];
    for (let row = 0; row < buffer.length; ++row) {
        const line = buffer.getLine(row);
        // Blanks a program wrote at the end of a line count as content here, not in screen mode.
        text.push(line.translateToString(true).trimEnd());
        const lineColours = [];
        for (let column = 0; column < line.length; ++column) {
            const cell = line.getCell(column);
            if (cell.getWidth() === 0) {
                continue;  // the right half of a wide character
            }
            lineColours.push(cell.getChars().trim() === "" ? null : foreground(cell));
        }
        colours.push(lineColours);
    }
    return { text, colours };
}

// A cell's foreground as the HTML export writes it: the eight basic colours as the core names
// them, the rest of the 256-colour palette as xterm defines it.
const BASIC = ["#000000", "#800000", "#008000", "#808000", "#000080", "#800080", "#008080", "#c0c0c0"];
function foreground(cell) {
    if (cell.isFgDefault()) {
        return "#000000";
    }
    const index = cell.getFgColor();
    if (cell.isFgPalette() && index < 8) {
        return BASIC[index];
    }
    if (cell.isFgPalette() && index < 16) {
        return null;  // the bright colours (SGR 90-97), which the formats do not draw
    }
    const levels = [0x00, 0x5f, 0x87, 0xaf, 0xd7, 0xff];
    const hex = (value) => value.toString(16).padStart(2, "0");
    if (index >= 16 && index < 232) {
        const i = index - 16;
        return "#" + hex(levels[Math.floor(i / 36)]) + hex(levels[Math.floor(i / 6) % 6]) + hex(levels[i % 6]);
    }
    return "palette " + index;
}

// The foreground of every character of the HTML export, line by line; null for blanks.
function htmlColours(html) {
    const lines = [[]];
    let colour = "#000000";
    const entities = { "&amp;": "&", "&lt;": "<", "&gt;": ">", "&quot;": '"' };
    for (let at = 0; at < html.length;) {
        const span = /^<span style="[^"]*?color:(#[0-9a-f]{6});[^"]*">/.exec(html.slice(at, at + 200));
        if (span) {
            colour = span[1];
            at += span[0].length;
        } else if (html.startsWith("</span>", at)) {
            colour = "#000000";
            at += "</span>".length;
        } else if (html[at] === "\n") {
            lines.push([]);
            ++at;
        } else {
            const entity = /^&(?:[a-z]+|#[0-9]+);/.exec(html.slice(at, at + 10));
            const character = !entity
                ? String.fromCodePoint(html.codePointAt(at))
                : entity[0][1] === "#"
                  ? String.fromCodePoint(Number(entity[0].slice(2, -1)))
                  : entities[entity[0]];
            at += entity ? entity[0].length : character.length;
            // Combining marks join the character before them, as in a terminal's cell.
            if (/\p{M}/u.test(character)) {
                continue;
            }
            lines[lines.length - 1].push(character.trim() === "" ? null : colour);
        }
    }
    return lines;
}

function chromasift(bytes, ...options) {
    const result = spawnSync(tool, options, { input: bytes, maxBuffer: 1 << 28 });
    if (result.status !== 0) {
        throw new Error(`chromasift exited with ${result.status}: ${result.stderr}`);
    }
    return result.stdout.toString("utf8");
}

function screenText(bytes, lines) {
    return withoutTrailingEmptyLines(chromasift(bytes, "--screen-lines=" + lines).split("\n"));
}

// The first character whose colour differs, or null.
function colourDifference(terminal, html) {
    for (let row = 0; row < html.length; ++row) {
        for (let column = 0; column < html[row].length; ++column) {
            const ours = html[row][column];
            const theirs = (terminal[row] || [])[column];
            if (ours !== null && theirs !== null && ours !== theirs) {
                return `line ${row + 1}, column ${column + 1}: terminal ${theirs}, screen ${ours}`;
            }
        }
    }
    return null;
}

function withoutTrailingEmptyLines(lines) {
    let end = lines.length;
    while (end > 0 && lines[end - 1] === "") {
        --end;
    }
    return lines.slice(0, end);
}

// A small deterministic generator (mulberry32), so every run checks the same inputs.
function random(seed) {
    return () => {
        seed = (seed + 0x6d2b79f5) | 0;
        let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
        t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
        return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
    };
}

const CSI = "\x1b[";
// What progress output is made of: text (narrow, wide, combining), redraws and cursor moves, and
// switches to and from the alternate screen.
function progressInput(next) {
    const pick = (items) => items[Math.floor(next() * items.length)];
    const number = (limit) => 1 + Math.floor(next() * limit);
    // Where xterm and the emulator differ, the inputs do not go: xterm keeps the alternate
    // screen's text for the next switch by 47 or 1047 unless 1047 cleared it on leaving, the
    // emulator clears it on every switch; and 1049l on the main screen restores the cursor
    // there, where xterm does nothing.
    let alternate = false;
    let kept = false;
    const screenSwitch = () => {
        const mode = pick(alternate ? ["1049", "1049;25", "47", "1047", "1048", "again"]
                                    : ["1049", "25;1049", "47", "1047", "1048", "away"]);
        if (mode === "1048") {
            return CSI + "?1048" + pick(["h", "l"]);
        }
        if (mode === "again") {
            return CSI + "?" + pick(["1049", "47", "1047"]) + "h";  // the screen shown
        }
        if (mode === "away") {
            return CSI + "?" + pick(["47", "1047"]) + "l";  // the screen shown
        }
        if (alternate) {
            alternate = false;
            kept = mode !== "1047";
            return CSI + "?" + mode + "l";
        }
        alternate = true;
        return CSI + "?" + (kept && mode.startsWith("1049") === false ? "1049" : mode) + "h";
    };
    const pieces = [
        () => pick(["Downloading", "layer", "45%", "[####    ]", "ok", "x", "a b", "  "]),
        () => pick(["日本", "語", "😀", "é", "e\u0301"]),
        () => "\r",
        () => "\n",
        () => "\r\n",
        () => "\b",
        () => "\t",
        () => CSI + pick(["", "0", "1", "2"]) + "K",
        () => CSI + pick(["", "0", "1", "2"]) + "J",
        () => CSI + pick(["", String(number(6))]) + pick(["A", "B", "C", "D", "E", "F", "G"]),
        () => CSI + number(7) + ";" + number(30) + pick(["H", "f"]),
        () => CSI + pick(["", String(number(8))]) + pick(["@", "P", "X", "L", "M"]),
        () => CSI + pick(["H", ";5H", "3;H"]),
        () => pick([CSI + "s", CSI + "u", "\x1b7", "\x1b8"]),
        () => CSI + pick(["31", "1;32", "0", "", "38;5;208", "?25l", "?25h"]) + pick(["m", "m", "h"]),
        () => "\x1b]0;title\x07",
        screenSwitch,
    ];
    let text = "";
    const count = number(150);
    for (let k = 0; k < count; ++k) {
        text += pick(pieces)();
    }
    return Buffer.from(text, "utf8");
}

let passed = 0;
let failed = 0;
async function compare(name, bytes, lines) {
    const terminal = await terminalText(bytes, lines);
    const actual = screenText(bytes, lines);
    const html = chromasift(bytes, "-f", "html", "--fragment", "--screen-lines=" + lines);
    const colours = colourDifference(terminal.colours, htmlColours(html));
    if (JSON.stringify(actual) === JSON.stringify(terminal.text) && colours === null) {
        ++passed;
        return;
    }
    ++failed;
    console.log(`FAIL ${name} (window of ${lines} lines)`);
    console.log("  input:    " + JSON.stringify(bytes.toString("utf8")));
    console.log("  terminal: " + JSON.stringify(terminal.text));
    console.log("  screen:   " + JSON.stringify(actual));
    if (colours !== null) {
        console.log("  colours:  " + colours);
    }
}

for (const name of readdirSync(fixtures).filter((file) => file.endsWith(".log")).sort()) {
    await compare(name, readFileSync(join(fixtures, name)), 256);
}
const next = random(17);
for (let k = 0; k < 600; ++k) {
    await compare(`random input ${k}`, progressInput(next), k % 3 === 0 ? 256 : 1 + (k % 5));
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
