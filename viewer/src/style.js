// The page's look: the graph fills the window, the panel floats on it.
export const STYLE = `
html, body { margin: 0; height: 100%; overflow: hidden; font: 14px Helvetica, Arial, sans-serif; color: #222; }
#stage { position: absolute; inset: 0; background: #fff; }
#panel { position: absolute; top: 8px; left: 8px; max-width: 22em; max-height: calc(100% - 32px);
  overflow: auto; padding: 8px 12px; background: rgba(255, 255, 255, 0.92);
  border: 1px solid #ccc; border-radius: 6px; }
#panel h1 { font-size: 16px; margin: 0 0 4px; }
.note { color: #555; font-size: 12px; margin: 4px 0; }
#search { width: 100%; box-sizing: border-box; }
.row { display: block; margin: 6px 0; }
#legend { list-style: none; padding: 0; margin: 6px 0; }
#legend button { display: flex; align-items: center; gap: 6px; width: 100%; padding: 2px;
  border: 0; background: none; font: inherit; text-align: left; cursor: pointer; }
#legend button[aria-pressed="false"] { opacity: 0.35; text-decoration: line-through; }
.swatch { flex: none; width: 14px; height: 14px; border-radius: 50%; border: 1px solid #000; }
.swatch.square { border-radius: 0; }
/* On a wide window the panel stands beside the graph rather than over it. */
@media (min-width: 800px) {
  #panel { width: 18em; box-sizing: border-box; }
  #stage { left: calc(18em + 16px); border-left: 1px solid #eee; }
}
#tooltip { position: fixed; pointer-events: none; padding: 4px 8px; background: #fff;
  border: 1px solid #888; border-radius: 4px; font-size: 12px; box-shadow: 0 1px 4px rgba(0,0,0,.2); }
`;
