// The page's menus: details elements, one open at a time, each panel kept inside the screen.
export function setupMenus() {
  // One menu open at a time; a press elsewhere closes it.
  const menus = [...document.querySelectorAll('details.menu')];
  for (const menu of menus) {
    menu.addEventListener('toggle', () => {
      if (!menu.open) return;
      for (const m of menus) if (m !== menu) m.open = false;
      const below = menu.querySelector('summary').getBoundingClientRect().bottom + 4;
      const panel = menu.querySelector('.panel');
      if (getComputedStyle(panel).position === 'fixed') panel.style.top = `${below}px`;
      panel.style.maxHeight = `${Math.max(120, innerHeight - below - 8)}px`;
    });
  }
  document.addEventListener('pointerdown', (event) => {
    for (const m of menus) if (m.open && !m.contains(event.target)) m.open = false;
  });
}
