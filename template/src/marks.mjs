// Notes that other views add to the sizes of the tree and the listing (the
// change since an earlier snapshot). The views call markSize after writing a
// size; setMarker installs what it does.
const state = { marker: null };
export function setMarker(f) { state.marker = f; }
export function markSize(cell, code) { if (state.marker) state.marker(cell, code); }
