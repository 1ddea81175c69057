// Runs kelvo, kelvo-check and kelvo-view of the WebAssembly module on a
// folder of files in memory: a new instance of the module for each run, so
// that no run sees what another left behind, from one compiled module.
import createModule from "kelvo-web";

let compiled = null;

// The compiled module, fetched and compiled once, on the first call.
export async function loadModule(url) {
  if (!compiled) compiled = WebAssembly.compileStreaming(fetch(url));
  return compiled;
}

const FOLDER = "/doc";
const encoder = new TextEncoder();

// One run: program is "kelvo", "kelvo-check" or "kelvo-view"; files maps a
// name to its text (or bytes), written into the run's folder, which is its
// working folder; env is added to an empty environment. The result holds the
// exit status, the bytes of standard output and standard error, and
// readFile(name) for the files the run left in the folder.
export async function run(program, args, files, env = {}) {
  const module = await loadModule();
  const out = [], err = [];
  let status = 0;
  const instance = await createModule({
    instantiateWasm(imports, done) {
      WebAssembly.instantiate(module, imports).then((i) => done(i));
      return {};
    },
    // Standard input is at its end at once: a prompt gets the answer of a
    // run with no keyboard, and a pause does not wait.
    stdin: () => null,
    stdout: (b) => out.push(b & 255),
    stderr: (b) => err.push(b & 255),
    quit: (code, reason) => { status = code; throw reason; },
    noExitRuntime: false,
    preRun: [(m) => {
      for (const name of Object.keys(m.ENV)) delete m.ENV[name];
      for (const name of ["USER", "LOGNAME", "PATH", "PWD", "HOME", "LANG", "_"]) m.ENV[name] = undefined;
      Object.assign(m.ENV, { HOME: FOLDER, LANG: "C" }, env);
    }],
  });
  instance.FS.mkdir(FOLDER);
  for (const [name, text] of Object.entries(files)) {
    instance.FS.writeFile(`${FOLDER}/${name}`, typeof text === "string" ? encoder.encode(text) : text);
  }
  instance.FS.chdir(FOLDER);
  instance.callMain([program, ...args]);
  const readFile = (name) => {
    try { return instance.FS.readFile(`${FOLDER}/${name}`); } catch { return null; }
  };
  return { status, stdout: Uint8Array.from(out), stderr: Uint8Array.from(err), readFile };
}
