// The voice balance editor in the Piece menu: the desktop's items ("bar,voice(-voice),%", a bar
// cleared, the whole map cleared), the map shown and downloaded as a .map file.
const $ = (id) => document.getElementById(id);

export function download(bytes, name, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

// mapChanged(bytes): the map changed, to be kept with its piece; shownBar(): the bar the player is
// at. Returns showMap(), for a piece just opened.
export function setupBalance({ player, say, changed, shownBar, mapChanged }) {
  const showMap = () => { $('map-text').textContent = player.mapText().replaceAll('\r\n', '\n'); };
  const balance = async (item) => {
    player.balance(item);
    showMap();
    changed();
    await mapChanged(player.mapFile().bytes);
  };
  $('bal-set').addEventListener('click', () => balance(`${$('bal-bar').value},${$('bal-first').value}-${$('bal-last').value},${$('bal-percent').value}`));
  $('bal-clear-bar').addEventListener('click', () => balance(`${$('bal-bar').value},0`));
  $('bal-clear-all').addEventListener('click', () => {
    if (window.confirm('Clear the voice balance of every bar?')) balance('0');
  });
  $('map-download').addEventListener('click', () => {
    const map = player.mapFile();
    download(map.bytes, map.name, 'text/plain');
    say(`The map is saved as "${map.name}" in your downloads: choose it with the piece to open them together.`);
  });
  $('piece-menu').addEventListener('toggle', () => {
    const bar = shownBar();
    if ($('piece-menu').open && bar !== undefined) $('bal-bar').value = String(Math.max(1, bar));
  });
  return showMap;
}
