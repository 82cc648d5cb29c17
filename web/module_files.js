// The module's files: a small in-memory file system in place of Emscripten's, which
// is most of the loader. It has what the editor and the roster tool ask of POSIX
// (folders, files, renames, descriptors with positions) and, for the page, the
// FS calls it uses: mkdir, writeFile, readFile, unlink, rmdir, readdir,
// analyzePath, cwd and chdir. Errors are WASI's numbers, as the libc expects.
mergeInto(LibraryManager.library, {
  $Files__postset: 'Module["FS"] = Files;',
  $Files: {
    root: null,
    cwdPath: '/',
    // The standard streams hold the line they print so far.
    descriptors: [{ line: [] }, { line: [] }, { line: [] }],
    inodes: 1,
    made: function(directory) {
      return { entries: directory ? new Map() : null, data: new Uint8Array(0), size: 0,
        mode: directory ? 0o40777 : 0o100666, ino: Files.inodes++, time: Date.now() };
    },
    // The folder and name a path leads to, and the node there if there is one.
    look: function(path) {
      if (!Files.root) Files.root = Files.made(true);
      if (path === '') throw 44;
      const parts = (path[0] === '/' ? path : `${Files.cwdPath}/${path}`).split('/');
      const names = [];
      for (const part of parts) {
        if (part === '..') names.pop();
        else if (part !== '' && part !== '.') names.push(part);
      }
      let folder = null;
      let node = Files.root;
      for (const name of names) {
        if (!node) throw 44;
        if (!node.entries) throw 54;
        folder = node;
        node = node.entries.get(name);
      }
      return { folder, name: names[names.length - 1], node, path: `/${names.join('/')}` };
    },
    found: function(path) {
      const node = Files.look(path).node;
      if (!node) throw 44;
      return node;
    },
    descriptor: function(fd) {
      const open = Files.descriptors[fd];
      if (!open) throw 8;
      return open;
    },
    // A system call's answer: its value, or minus the error it threw.
    call: function(work) {
      try {
        return work();
      } catch (error) {
        if (typeof error !== 'number') throw error;
        return -error;
      }
    },
    text: (pointer) => UTF8ToString(pointer),
    sized: function(node, size) {
      if (size > node.data.length) {
        const grown = new Uint8Array(Math.max(size, node.data.length * 2));
        grown.set(node.data.subarray(0, node.size));
        node.data = grown;
      } else if (size < node.size) {
        node.data.fill(0, size, node.size);
      }
      node.size = size;
      node.time = Date.now();
    },
    // Reads or writes the buffers of an iovec array at `at` (the descriptor's own
    // position when null); returns the bytes moved. A standard stream prints what
    // is written to it line by line, and has nothing to read.
    move: function(fd, iov, count, at, writing) {
      const open = Files.descriptor(fd);
      const node = open.node;
      if (node && node.entries) throw 31;
      let position = at === null ? open.position : at;
      if (node && writing && at === null && open.flags & 0o2000) position = node.size;
      let moved = 0;
      for (let i = 0; i < count; i++) {
        const base = HEAP32[(iov >> 2) + 2 * i];
        const length = HEAP32[(iov >> 2) + 2 * i + 1];
        if (!node) {
          if (!writing) break;
          for (const byte of HEAPU8.subarray(base, base + length)) {
            if (byte !== 10) {
              open.line.push(byte);
            } else {
              (fd === 1 ? out : err)(UTF8ArrayToString(open.line, 0));
              open.line = [];
            }
          }
          moved += length;
        } else if (writing) {
          if (position + length > node.size) Files.sized(node, position + length);
          node.data.set(HEAPU8.subarray(base, base + length), position);
          node.time = Date.now();
          moved += length;
          position += length;
        } else {
          const taken = Math.max(0, Math.min(length, node.size - position));
          HEAPU8.set(node.data.subarray(position, position + taken), base);
          moved += taken;
          position += taken;
          if (taken < length) break;
        }
      }
      if (node && at === null) open.position = position;
      return moved;
    },
    open: function(path, flags, mode) {
      const place = Files.look(path);
      let node = place.node;
      if (node && flags & 0o100 && flags & 0o200) throw 20;
      if (!node) {
        if (!(flags & 0o100)) throw 44;
        if (!place.folder) throw 20;
        node = Files.made(false);
        node.mode = 0o100000 | (mode & 0o7777);
        place.folder.entries.set(place.name, node);
      }
      if (flags & 0o200000 && !node.entries) throw 54;
      if (node.entries && (flags & 3 || flags & 0o1000)) throw 31;
      if (flags & 0o1000) Files.sized(node, 0);
      let fd = 3;
      while (Files.descriptors[fd]) fd++;
      Files.descriptors[fd] = { node, path: place.path, flags, position: 0 };
      return fd;
    },
    stat: function(node, buffer) {
      HEAP32.fill(0, buffer >> 2, (buffer + 88) >> 2);
      HEAP32[buffer >> 2] = 1;
      HEAP32[(buffer + 8) >> 2] = node.ino;
      HEAP32[(buffer + 12) >> 2] = node.mode;
      HEAP32[(buffer + 16) >> 2] = 1;
      HEAP32[(buffer + 40) >> 2] = node.entries ? 4096 : node.size;
      HEAP32[(buffer + 48) >> 2] = 4096;
      HEAP32[(buffer + 52) >> 2] = Math.ceil(node.size / 4096) * 8;
      for (const at of [56, 64, 72]) HEAP32[(buffer + at) >> 2] = node.time / 1000;
      HEAP32[(buffer + 80) >> 2] = node.ino;
      return 0;
    },
    // The page's calls, as Emscripten's FS has them; they throw on an error.
    cwd: () => Files.cwdPath,
    chdir: function(path) {
      const place = Files.look(path);
      if (!place.node) throw 44;
      if (!place.node.entries) throw 54;
      Files.cwdPath = place.path;
    },
    mkdir: function(path) {
      const place = Files.look(path);
      if (place.node) throw 20;
      if (!place.folder) throw 44;
      place.folder.entries.set(place.name, Files.made(true));
    },
    rmdir: function(path) {
      const place = Files.look(path);
      if (!place.node) throw 44;
      if (!place.node.entries) throw 54;
      if (place.node.entries.size) throw 55;
      if (!place.folder) throw 10;
      place.folder.entries.delete(place.name);
    },
    unlink: function(path) {
      const place = Files.look(path);
      if (!place.node) throw 44;
      if (place.node.entries) throw 31;
      place.folder.entries.delete(place.name);
    },
    readdir: (path) => ['.', '..', ...Files.found(path).entries.keys()],
    analyzePath: function(path) {
      try {
        return { exists: !!Files.look(path).node };
      } catch {
        return { exists: false };
      }
    },
    writeFile: function(path, data) {
      const bytes = typeof data === 'string' ? new TextEncoder().encode(data) : data;
      const fd = Files.open(path, 0o1101, 0o666);
      const node = Files.descriptors[fd].node;
      Files.sized(node, bytes.length);
      node.data.set(bytes);
      delete Files.descriptors[fd];
    },
    readFile: function(path, options) {
      const node = Files.found(path);
      if (node.entries) throw 31;
      const bytes = node.data.slice(0, node.size);
      return options && options.encoding === 'utf8' ? UTF8ArrayToString(bytes, 0) : bytes;
    },
  },

  __syscall_open__deps: ['$Files'],
  __syscall_open: function(path, flags, varargs) {
    return Files.call(() => Files.open(Files.text(path), flags, varargs ? HEAP32[varargs >> 2] : 0));
  },
  fd_close__deps: ['$Files'],
  fd_close: function(fd) {
    return -Files.call(() => {
      Files.descriptor(fd);
      if (fd > 2) delete Files.descriptors[fd];
      return 0;
    });
  },
  fd_read__deps: ['$Files'],
  fd_read: function(fd, iov, count, done) {
    return -Files.call(() => { HEAP32[done >> 2] = Files.move(fd, iov, count, null, false); return 0; });
  },
  fd_write__deps: ['$Files'],
  fd_write: function(fd, iov, count, done) {
    return -Files.call(() => { HEAP32[done >> 2] = Files.move(fd, iov, count, null, true); return 0; });
  },
  fd_pread__deps: ['$Files'],
  fd_pread: function(fd, iov, count, low, high, done) {
    return -Files.call(() => { HEAP32[done >> 2] = Files.move(fd, iov, count, low >>> 0, false); return 0; });
  },
  fd_pwrite__deps: ['$Files'],
  fd_pwrite: function(fd, iov, count, low, high, done) {
    return -Files.call(() => { HEAP32[done >> 2] = Files.move(fd, iov, count, low >>> 0, true); return 0; });
  },
  fd_seek__deps: ['$Files'],
  fd_seek: function(fd, low, high, whence, result) {
    return -Files.call(() => {
      const open = Files.descriptor(fd);
      if (fd < 3) throw 70;
      const position = [0, open.position, open.node.size][whence] + high * 0x100000000 + (low >>> 0);
      if (!(position >= 0)) throw 28;
      open.position = position;
      HEAP32[result >> 2] = position;
      HEAP32[(result + 4) >> 2] = position / 0x100000000;
      return 0;
    });
  },
  fd_fdstat_get__deps: ['$Files'],
  fd_fdstat_get: function(fd, buffer) {
    return -Files.call(() => {
      const open = Files.descriptor(fd);
      HEAPU8[buffer] = fd < 3 ? 2 : open.node.entries ? 3 : 4;
      return 0;
    });
  },
  __syscall_fcntl64__deps: ['$Files'],
  __syscall_fcntl64: function(fd, command, varargs) {
    return Files.call(() => {
      const open = Files.descriptor(fd);
      if (command === 3) return open.flags;
      if (command === 4) open.flags |= HEAP32[varargs >> 2];
      else if (command === 5) HEAP16[HEAP32[varargs >> 2] >> 1] = 2;
      else if (![1, 2, 6, 7].includes(command)) throw 28;
      return 0;
    });
  },
  __syscall_ioctl__deps: ['$Files'],
  __syscall_ioctl: function(fd, operation) {
    return Files.call(() => {
      Files.descriptor(fd);
      if (fd > 2) throw 59;
      return 0;
    });
  },
  __syscall_ftruncate64__deps: ['$Files'],
  __syscall_ftruncate64: function(fd, low, high) {
    return Files.call(() => {
      const node = Files.descriptor(fd).node;
      if (fd < 3 || node.entries) throw 28;
      Files.sized(node, high * 0x100000000 + (low >>> 0));
      return 0;
    });
  },
  __syscall_fstat64__deps: ['$Files'],
  __syscall_fstat64: function(fd, buffer) {
    return Files.call(() => {
      const open = Files.descriptor(fd);
      // A standard stream is a terminal.
      return Files.stat(open.node || { mode: 0o20666, ino: fd, size: 0, time: 0 }, buffer);
    });
  },
  __syscall_stat64__deps: ['$Files'],
  __syscall_stat64: function(path, buffer) {
    return Files.call(() => Files.stat(Files.found(Files.text(path)), buffer));
  },
  __syscall_lstat64__deps: ['$Files'],
  __syscall_lstat64: function(path, buffer) {
    return Files.call(() => Files.stat(Files.found(Files.text(path)), buffer));
  },
  __syscall_fstatat64__deps: ['$Files'],
  __syscall_fstatat64: function(folder, path, buffer) {
    return Files.call(() => {
      let name = Files.text(path);
      if (name[0] !== '/' && folder !== -100) name = `${Files.descriptor(folder).path}/${name}`;
      return Files.stat(Files.found(name), buffer);
    });
  },
  __syscall_unlink__deps: ['$Files'],
  __syscall_unlink: function(path) {
    return Files.call(() => { Files.unlink(Files.text(path)); return 0; });
  },
  __syscall_rename__deps: ['$Files'],
  __syscall_rename: function(from, to) {
    return Files.call(() => {
      const old = Files.look(Files.text(from));
      const target = Files.look(Files.text(to));
      if (!old.node) throw 44;
      if (!target.folder || !old.folder) throw 10;
      if (old.node === target.node) return 0;
      if (old.node.entries && `${target.path}/`.startsWith(`${old.path}/`)) throw 28;
      if (target.node) {
        if (old.node.entries && !target.node.entries) throw 54;
        if (!old.node.entries && target.node.entries) throw 31;
        if (target.node.entries && target.node.entries.size) throw 55;
      }
      old.folder.entries.delete(old.name);
      target.folder.entries.set(target.name, old.node);
      return 0;
    });
  },
  __syscall_readlink__deps: ['$Files'],
  __syscall_readlink: function(path) {
    return Files.call(() => {
      Files.found(Files.text(path));
      throw 28;
    });
  },
  __syscall_getdents64__deps: ['$Files'],
  __syscall_getdents64: function(fd, entries, room) {
    return Files.call(() => {
      const open = Files.descriptor(fd);
      if (!open.node || !open.node.entries) throw 54;
      const names = ['.', '..', ...open.node.entries.keys()];
      let written = 0;
      for (; open.position < names.length && written + 280 <= room; open.position++, written += 280) {
        const name = names[open.position];
        const node = open.node.entries.get(name) || open.node;
        const at = entries + written;
        HEAP32.fill(0, at >> 2, (at + 280) >> 2);
        HEAP32[at >> 2] = node.ino;
        HEAP32[(at + 8) >> 2] = (open.position + 1) * 280;
        HEAP16[(at + 16) >> 1] = 280;
        HEAPU8[at + 18] = node.entries ? 4 : 8;
        stringToUTF8(name, at + 19, 256);
      }
      return written;
    });
  },
  __syscall_getcwd__deps: ['$Files'],
  __syscall_getcwd: function(buffer, size) {
    if (size === 0) return -28;
    if (size < lengthBytesUTF8(Files.cwdPath) + 1) return -68;
    stringToUTF8(Files.cwdPath, buffer, size);
    return buffer;
  },
  __syscall_chmod__deps: ['$Files'],
  __syscall_chmod: function(path, mode) {
    return Files.call(() => {
      const node = Files.found(Files.text(path));
      node.mode = (node.mode & ~0o7777) | (mode & 0o7777);
      return 0;
    });
  },
  __syscall_fchmod__deps: ['$Files'],
  __syscall_fchmod: function(fd, mode) {
    return Files.call(() => {
      const node = Files.descriptor(fd).node;
      if (node) node.mode = (node.mode & ~0o7777) | (mode & 0o7777);
      return 0;
    });
  },
  __syscall_chown32__deps: ['$Files'],
  __syscall_chown32: function(path) {
    return Files.call(() => { Files.found(Files.text(path)); return 0; });
  },
  __syscall_fchown32__deps: ['$Files'],
  __syscall_fchown32: function(fd) {
    return Files.call(() => { Files.descriptor(fd); return 0; });
  },
});
