// Pages dropped onto the page: while files are dragged over it, two zones say
// what a drop there does (compare, add to the catalogue). A drop anywhere else
// is refused, so that the browser never leaves the page to show the file.
import { $ } from './dom.mjs';

// zones: [{ id, text, take(files) }]
export function setupDrop(zones) {
  const box = $('drop');
  let depth = 0;
  const hasFiles = function (e) { return e.dataTransfer && Array.prototype.indexOf.call(e.dataTransfer.types || [], 'Files') >= 0; };
  const hide = function () { depth = 0; box.hidden = true; zones.forEach(function (z) { $(z.id).classList.remove('over'); }); };
  zones.forEach(function (z) {
    const zone = $(z.id);
    zone.textContent = z.text;
    zone.hidden = false;
    zone.addEventListener('dragover', function () { zone.classList.add('over'); });
    zone.addEventListener('dragleave', function () { zone.classList.remove('over'); });
    zone.addEventListener('drop', function (e) {
      e.preventDefault();
      e.stopPropagation();
      const files = e.dataTransfer ? Array.prototype.slice.call(e.dataTransfer.files) : [];
      hide();
      if (files.length) z.take(files);
    });
  });
  document.addEventListener('dragenter', function (e) {
    if (!hasFiles(e)) return;
    depth++;
    box.hidden = false;
  });
  document.addEventListener('dragleave', function () { if (--depth <= 0) hide(); });
  document.addEventListener('dragover', function (e) { if (hasFiles(e)) { e.preventDefault(); e.dataTransfer.dropEffect = 'copy'; } });
  document.addEventListener('drop', function (e) { e.preventDefault(); hide(); });
}
