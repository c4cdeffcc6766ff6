// The file system's free space as the programs see it (DIR's "bytes free"): on the drives,
// what the page says they have left (Module.dostenFreeBytes, -1 where it sets no limit);
// elsewhere, and where it sets none, a large fixed figure.
mergeInto(LibraryManager.library, {
  __syscall_statfs64__deps: ['$SYSCALLS'],
  __syscall_statfs64: function(path, size, buf) {
    var kBlockBytes = 4096;
    var free = Module.dostenFreeBytes(path ? SYSCALLS.getStr(path) : '');
    var freeBlocks = free < 0 ? 500000 : Math.min(Math.floor(free / kBlockBytes), 0xffffffff) >>> 0;
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_bsize, 'kBlockBytes', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_frsize, 'kBlockBytes', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_blocks, 'Math.max(freeBlocks, 1000000)', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_bfree, 'freeBlocks', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_bavail, 'freeBlocks', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_files, 'FS.nextInode', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_ffree, '1000000', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_fsid, '42', 'i32') }}};
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_flags, '2', 'i32') }}};  // ST_NOSUID
    {{{ makeSetValue('buf', C_STRUCTS.statfs.f_namelen, '255', 'i32') }}};
    return 0;
  },
});
