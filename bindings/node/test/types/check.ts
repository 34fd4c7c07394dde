// Compiled (never run) by CI with tsc --strict against the installed package: the
// declarations in lib/index.d.ts take the documented uses and refuse a wrong source.
import * as quarvel from 'quarvel';
import * as fs from 'fs';
import { pipeline } from 'stream/promises';

let n = 0;
for (const token of quarvel.tokens('page.html')) {
  const kind: 'tag' | 'text' | 'comment' = token.kind;
  const data: Buffer = token.data;
  const flags: boolean[] = [token.truncated, token.continued, token.lineFeed];
  n += token.line + token.offset + token.column + data.length + kind.length + flags.length;
}
const listed: Buffer = quarvel.listing(Buffer.from('a'), { verbose: true, numbered: false, reports: (report: string) => console.log(report), name: "a" });
const written: Promise<void> = quarvel.listFile(new URL('file:///tmp/a.html'), 1, {});
const pairs: Array<[Buffer, Buffer | null]> = quarvel.attributes(Buffer.from('<a b>'), { decode: true, rules: 'html' });
const stream: quarvel.TokenStream = quarvel.tokenStream({ highWaterMark: 64, batches: false, rules: 'xml' });
const rules: quarvel.Rules = 'listing';
for (const token of quarvel.tokens(Buffer.from('<a>'), { rules })) n += token.line;
n += quarvel.listing('a.html', { rules: 'html' }).length;
const shown: Buffer = quarvel.text(Buffer.from('<p>a</p>'));
const extracted: Promise<Buffer> = quarvel.textFile('page.html');
async function count(): Promise<void> {
  await pipeline(fs.createReadStream('page.html'), stream, async function (tokens: AsyncIterable<quarvel.Token>) {
    for await (const token of tokens) n += token.line;
  });
}
const versions: string = quarvel.version + quarvel.libraryVersion + quarvel.TOKEN_MAX;
console.log(n, listed, written, shown, extracted, pairs, count, versions);
// @ts-expect-error a boolean is no source
quarvel.tokens(true);
// @ts-expect-error no such rules
quarvel.tokens('a.html', { rules: 'sgml' });
// @ts-expect-error verbose is a boolean
quarvel.listing('a.html', { verbose: 1 });
// @ts-expect-error text takes no options
quarvel.text('a.html', {});
