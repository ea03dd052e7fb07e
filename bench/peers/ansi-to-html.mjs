// Standard input to standard output through npm's ansi-to-html (a converter of whole strings).
import Convert from "ansi-to-html";

const chunks = [];
for await (const chunk of process.stdin) chunks.push(chunk);
process.stdout.write(new Convert().toHtml(Buffer.concat(chunks).toString("utf8")));
