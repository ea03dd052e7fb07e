// Standard input to standard output through npm's strip-ansi (a function on whole strings).
import stripAnsi from "strip-ansi";

const chunks = [];
for await (const chunk of process.stdin) chunks.push(chunk);
process.stdout.write(stripAnsi(Buffer.concat(chunks).toString("utf8")));
