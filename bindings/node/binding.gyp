# The addon, for node-gyp: the C library's sources (from its one list, through
# scripts/sources.js) and the addon's own, on Node-API 8, so that one build serves every
# Node the package supports. A CPU level of the list (a file built with a flag of its own,
# on the targets it names) is a static library of its own here, as gyp's flags are a
# target's.
{
  'variables': {
    'avx2': '<!(node scripts/sources.js takes avx2 <(OS) <(target_arch))',
  },
  'target_defaults': {
    'include_dirs': [
      '<!(node scripts/sources.js root)/include',
      '<!(node scripts/sources.js root)/src',
    ],
    'defines': [
      'NAPI_VERSION=8',
      'NDEBUG',
      '<!@(node scripts/sources.js definitions <(OS) <(target_arch))',
    ],
    # The library catches what the C++ runtime may throw at its boundary, so exceptions stay.
    'cflags_cc!': ['-fno-exceptions', '-fno-rtti', '-std=gnu++17'],
    'cflags_cc': ['-std=c++17', '-fexceptions', '-fvisibility=hidden', '-fvisibility-inlines-hidden',
                  '-Wall', '-Wextra', '-Wpedantic'],
    'cflags': ['-pthread', '-fPIC'],
    'ldflags': ['-pthread'],
    'xcode_settings': {
      'GCC_ENABLE_CPP_EXCEPTIONS': 'YES',
      'CLANG_CXX_LANGUAGE_STANDARD': 'c++17',
      'GCC_SYMBOLS_PRIVATE_EXTERN': 'YES',
      'MACOSX_DEPLOYMENT_TARGET': '10.15',
    },
  },
  'targets': [
    {
      'target_name': 'quarvel',
      'sources': [
        '<!@(node scripts/sources.js library <(OS) <(target_arch))',
        '<!@(node scripts/sources.js addon)',
      ],
      'conditions': [
        ['avx2=="yes"', {'dependencies': ['quarvel_avx2']}],
        ['OS=="linux" or OS=="freebsd"', {'ldflags': ['-Wl,--version-script=<(module_root_dir)/src/addon.map']}],
      ],
    },
  ],
  'conditions': [
    ['avx2=="yes"', {
      'targets': [{
        'target_name': 'quarvel_avx2',
        'type': 'static_library',
        'sources': ['<!@(node scripts/sources.js level avx2)'],
        'cflags_cc': ['<!@(node scripts/sources.js level-flag avx2)'],
      }],
    }],
  ],
}
