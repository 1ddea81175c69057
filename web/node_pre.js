// The programs for node see the environment of their process, as a native
// program does, and nothing of emscripten's defaults.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var name in ENV) delete ENV[name];
  ['USER', 'LOGNAME', 'PATH', 'PWD', 'HOME', 'LANG', '_'].forEach(function (name) {
    ENV[name] = undefined;
  });
  Object.assign(ENV, process.env);
});
// The module is read from its file: node's own fetch takes no path.
var fetch = undefined;
// A pipe or a device opened by name (/dev/stdin, /dev/fd/0) is read where
// it stands: node's file system would read it at a position and fail.
Module['preRun'].push(function () {
  var open = FS.open;
  FS.open = function () {
    var stream = open.apply(this, arguments);
    if (stream.nfd !== undefined && !stream.stream_ops &&
        !require('fs').fstatSync(stream.nfd).isFile())
      stream.seekable = false;
    return stream;
  };
});
// Standard input, output and error are terminals only when they are: the
// file system marks all three as terminals, which would send a pause to a
// pipe and kelvo-view's pages to a pager.
Module['onRuntimeInitialized'] = function () {
  var tty = require('tty');
  for (var fd = 0; fd < 3; fd++)
    if (FS.streams[fd]) FS.streams[fd].tty = tty.isatty(fd);
};
