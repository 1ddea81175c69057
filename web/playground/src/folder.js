// The folder of the playground: the sources by name, the one formatted, the
// one in the editor and the choices of the preview, kept in the browser's
// storage between visits.
const KEY = "kelvo-playground";

// The folder of an example: the document and the files that it (or a file
// it reads) reads through .SO, found among the examples by name in any case.
export function folderOf(examples, main) {
  const files = {};
  const byUpper = new Map(Object.keys(examples).map((n) => [n.toUpperCase(), n]));
  const add = (name) => {
    if (files[name] !== undefined) return;
    files[name] = examples[name].text;
    for (const m of files[name].matchAll(/^\.[Ss][Oo][ \t]+(\S+)/gm)) {
      const found = byUpper.get(m[1].toUpperCase());
      if (found) add(found);
    }
  };
  add(main);
  return { files, main, active: main, printer: "generic", paper: "auto" };
}

export function saveState(state) {
  try {
    localStorage.setItem(KEY, JSON.stringify(state));
  } catch {
    // A browser that keeps nothing still runs the page.
  }
}

export function loadState() {
  try {
    const s = JSON.parse(localStorage.getItem(KEY));
    if (s && s.files && s.files[s.main] !== undefined && s.files[s.active] !== undefined) return s;
  } catch {
    // Nothing kept, or something this page cannot read: start afresh.
  }
  return null;
}
