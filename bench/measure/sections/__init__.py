"""The sections, by the names BENCH_SECTIONS gives, in the order they run."""

from .clocklag import Clock
from .hostile import Hostile
from .idle import Idle
from .instructions import Instructions
from .keys import Keys
from .paste import Paste
from .save import Save
from .soak import Soak
from .startup import Startup

SECTIONS = {section.name: section for section in (Startup, Instructions, Hostile, Idle, Clock, Keys, Save, Paste, Soak)}
