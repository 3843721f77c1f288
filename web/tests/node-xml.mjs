// An XML check for the core under Node, where there is no browser parser: the root element's name,
// and the first tag that is cut off or closes another than the one open, with its line. The page
// asks the browser's own parser instead (web/src/xml.js); this stands in for it in the Node tests.
export function checkXml(text) {
  const lineAt = (i) => text.slice(0, i).split('\n').length;
  const stack = [];
  let root = '';
  let i = 0;
  while ((i = text.indexOf('<', i)) >= 0) {
    if (text.startsWith('<!--', i)) { const e = text.indexOf('-->', i); if (e < 0) return { root, error: 'comment not closed', line: lineAt(i) }; i = e + 3; continue; }
    if (text.startsWith('<![CDATA[', i)) { const e = text.indexOf(']]>', i); if (e < 0) return { root, error: 'CDATA not closed', line: lineAt(i) }; i = e + 3; continue; }
    if (text.startsWith('<?', i)) { const e = text.indexOf('?>', i); if (e < 0) return { root, error: 'processing instruction not closed', line: lineAt(i) }; i = e + 2; continue; }
    if (text.startsWith('<!', i)) {
      const subset = text.indexOf('[', i), end = text.indexOf('>', i);
      i = subset >= 0 && subset < end ? text.indexOf(']>', subset) + 2 : end + 1;
      if (i <= 0) return { root, error: 'declaration not closed', line: lineAt(text.length) };
      continue;
    }
    const end = text.indexOf('>', i);
    if (end < 0) return { root, error: 'tag not closed', line: lineAt(text.length) };
    const tag = text.slice(i + 1, end);
    const name = /^\/?\s*([^\s/>]+)/.exec(tag)?.[1] ?? '';
    if (tag.startsWith('/')) {
      if (stack.pop() !== name) return { root, error: `mismatched tag ${name}`, line: lineAt(i) };
    } else if (!tag.endsWith('/')) {
      if (!root) root = name;
      stack.push(name);
    } else if (!root) {
      root = name;
    }
    i = end + 1;
  }
  if (stack.length) return { root, error: `premature end of data in tag ${stack.at(-1)}`, line: lineAt(text.length) };
  return { root, error: '', line: 0 };
}
