// The core's XML parser in the page is the browser's own: a damaged file is reported with the line
// and the reason the browser gives.
const parser = new DOMParser();

export function checkXml(text) {
  const doc = parser.parseFromString(text, 'application/xml');
  const error = doc.getElementsByTagName('parsererror')[0];
  if (error) {
    // Chromium puts the parser's own line in a <div> between a heading and a trailer.
    const said = (error.getElementsByTagName('div')[0] ?? error).textContent ?? '';
    const where = /line (\d+)(?: at column \d+)?:\s*([^\n]*)/.exec(said);
    const reason = (where ? where[2] : said.split('\n').find((l) => l.trim()) ?? 'not well formed').trim()
      .replace(/\.$/, '');
    return { root: '', error: reason || 'not well formed', line: where ? Number(where[1]) : 0 };
  }
  return { root: doc.documentElement?.nodeName ?? '', error: '', line: 0 };
}

export function firstAttributeOf(text, element, attribute) {
  const doc = parser.parseFromString(text, 'application/xml');
  for (const node of doc.getElementsByTagName(element)) if (node.hasAttribute(attribute)) return node.getAttribute(attribute);
  return '';
}
