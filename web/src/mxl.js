// A compressed MusicXML file (.mxl) unpacked in the page: the score it holds, chosen as the desktop
// program chooses it (the file META-INF/container.xml names, else the first .xml or .musicxml file at
// the top of the archive), with the same messages when that cannot be done.
import { unzipSync } from 'fflate';

const kMaxScoreBytes = 64 * 1024 * 1024;  // a score is a few megabytes; a tiny archive must not unpack gigabytes

function containerRoot(text) {
  const element = /<rootfile\b[^>]*?\bfull-path\s*=\s*("([^"]*)"|'([^']*)')/.exec(text);
  return element ? (element[2] ?? element[3]) : '';
}

// `bytes` (a Uint8Array) → { score: Uint8Array } or { error: string }.
export function mxlScore(bytes) {
  let entries;
  const tooLarge = [];
  try {
    entries = unzipSync(bytes, {
      filter: (file) => {
        if (file.originalSize > kMaxScoreBytes) { tooLarge.push(file.name); return false; }
        return true;
      },
    });
  } catch (e) {
    return { error: `This .mxl file is not a readable archive (${e.message}): nothing was read.` };
  }
  const names = Object.keys(entries);
  const large = (name) => ({ error: `The score ${name} in this .mxl file is larger than 64 MB: it is not read.` });
  const containerName = names.find((n) => n.toLowerCase() === 'meta-inf/container.xml');
  const root = containerName ? containerRoot(new TextDecoder().decode(entries[containerName])) : '';
  if (root) {
    if (tooLarge.includes(root)) return large(root);
    if (!(root in entries)) return { error: `This .mxl file names its score ${root}, but holds no such file: nothing was read.` };
    return { score: entries[root] };
  }
  const everything = [...names, ...tooLarge];
  for (const name of everything) {
    if (name.includes('/')) continue;  // only the top of the archive
    const lower = name.toLowerCase();
    if (lower.endsWith('.xml') || lower.endsWith('.musicxml')) {
      if (tooLarge.includes(name)) return large(name);
      return { score: entries[name] };
    }
  }
  return { error: 'This .mxl file holds no MusicXML score: nothing was read.' };
}
