// Names and paths as the records write them: "&" is written "&amp;".
export function unescapeAmp(s) { return s.indexOf('&amp;') < 0 ? s : s.split('&amp;').join('&'); }
