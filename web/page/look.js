// How the page looks, remembered: larger text and high contrast (the system's wish for more contrast
// is the default), how many bars the roll shows; and Start as wide as its longer words.
const $ = (id) => document.getElementById(id);

// "Loading the sound ..." takes no more room than Start had: the button is as wide as its longer
// words from the first, so the toolbar never moves under the player's finger.
function keepStartWidth() {
  const start = $('start');
  const shown = start.textContent;
  start.style.minWidth = '';
  start.textContent = 'Loading the sound ...';
  const wide = Math.ceil(start.getBoundingClientRect().width);
  start.textContent = shown;
  start.style.minWidth = `${wide}px`;
}

// changed(): the look changed, draw again; barsShown(n): the roll's bars chosen.
export function setupLook({ changed, barsShown }) {
  const apply = () => {
    document.documentElement.classList.toggle('larger', $('larger').checked);
    document.documentElement.classList.toggle('contrast', $('contrast').checked);
    keepStartWidth();
    changed();
  };
  addEventListener('resize', keepStartWidth);  // the text's size follows the screen's
  $('larger').checked = localStorage.getItem('brenvolada.larger') === 'yes';
  $('contrast').checked = (localStorage.getItem('brenvolada.contrast') ??
    (matchMedia('(prefers-contrast: more)').matches ? 'yes' : 'no')) === 'yes';
  for (const [id, key] of [['larger', 'brenvolada.larger'], ['contrast', 'brenvolada.contrast']]) {
    $(id).addEventListener('change', () => { localStorage.setItem(key, $(id).checked ? 'yes' : 'no'); apply(); });
  }
  $('bars-shown').value = localStorage.getItem('brenvolada.bars') ?? '4';
  $('bars-shown').addEventListener('change', () => {
    localStorage.setItem('brenvolada.bars', $('bars-shown').value);
    barsShown(Number($('bars-shown').value));
  });
  apply();
}
