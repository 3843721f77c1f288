// The page's wake-ups for notes that wait (a press playing a beat or a bar): a worker's timers
// keep time while the page is in the background, where the page's own would wait a second or more.
let timer = 0;
self.onmessage = (event) => {
  clearTimeout(timer);
  if (event.data >= 0) timer = setTimeout(() => self.postMessage('due'), event.data);
};
