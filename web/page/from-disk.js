// Opened from disk (file://), the page's modules never load: the page says how to serve it.
// A classic script, as browsers load these from disk.
'use strict';

if (location.protocol === 'file:') document.getElementById('from-disk').hidden = false;
